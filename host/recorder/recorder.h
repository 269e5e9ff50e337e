// The output-routine recorder: installs a routine for every id the filter
// calls and keeps each call as one line of the host trace format (JSON).
// The same formatter serves the tests and `pdfimport trace`.
#ifndef HOST_RECORDER_RECORDER_H
#define HOST_RECORDER_RECORDER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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
    // Appends the line of output routine `id` and shows it to on_line.
    void AddCall(int32_t id, std::string line);

    const std::vector<std::string>& lines() const { return lines_; }
    // The lines, moved out (the recorder is left empty).
    std::vector<std::string> TakeLines() { return std::move(lines_); }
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

    // What the driver needs to know about the calls seen so far.
    int32_t fatal_code = 0;  // first SOReportFatal code, 0 if none
    int fatal_count = 0;     // SOReportFatal calls
    uint32_t end_break = 0;  // 2 or 3 once such a break was sent; the driver clears it
    // Images announced for reading through the embedded-object stream, as
    // (object type, index) from SOSetTaggedValue (193, 256, type, index); the
    // driver takes them after each read call.
    std::vector<std::pair<int32_t, int32_t>> pending_images;

  private:
    std::vector<std::string> lines_;
};

// JSON pieces of the trace format, shared by the recorder, the driver and
// pdfimport.
// A JSON string: `"`, `\` and control characters escaped, bytes from 0x80
// as \u00XX (each byte stands for itself).
std::string JsonQuote(std::string_view bytes);
// A JSON string of UTF-8 text: only `"`, `\` and control characters escaped.
std::string JsonQuoteUtf8(std::string_view text);
// Lowercase hex digits of `size` bytes, without quotes.
std::string HexBytes(const void* data, size_t size);
// {"entry": NAME} and {"entry": NAME, "status": S}.
std::string EntryLine(std::string_view name);
std::string EntryLine(std::string_view name, int32_t status);

}  // namespace kord

#endif
