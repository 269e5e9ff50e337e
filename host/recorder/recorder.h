// The output-routine recorder: installs a routine for every id the filter
// calls and keeps each call as one line of the host trace format (JSON).
// The same formatter serves the tests and `pdfimport trace`.
#ifndef HOST_RECORDER_RECORDER_H
#define HOST_RECORDER_RECORDER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/common/vw_host.h"

namespace kord {

class Recorder {
public:
    // Installs the recorder's routines and passes `this` as the first user
    // word, through the filter's own VwSetSoRtn and VwSetUser.
    void Install(PdfProc* proc, VwSetSoRtnFn set_so_rtn, VwSetUserFn set_user);

    // Appends a driver line, e.g. {"entry": "VwStreamRead", "status": 0}.
    void AddLine(std::string line);

    const std::vector<std::string>& lines() const { return lines_; }
    void Clear() { lines_.clear(); }

    // Answer of SOEmitBreak (default: 0). `--yield-at-objects` answers 1 for
    // kinds 10 and 11.
    std::function<int32_t(uint32_t kind, uint32_t arg)> on_break;
    // Optional observer for every output call (id, formatted line), e.g. for
    // text or SVG consumers built on the same calls.
    std::function<void(int32_t id, const std::string& line)> on_line;

    // Ids handed back by SOCreateBrush, SOObtainObjectId, SODeclareFontWidths:
    // start at 1, one counter per kind, per document.
    uint32_t next_brush = 1;
    uint32_t next_object_id = 1;
    uint32_t next_widths_id = 1;

private:
    std::vector<std::string> lines_;
};

}  // namespace kord

#endif
