// The host's output routines: one C routine per id the filter calls, each
// handing its call to a Sink. They hand back the host's ids (brushes,
// object ids, width tables), answer object boundaries, and note what the
// driver needs to know: the end of a section or of the document, fatal
// reports.
#ifndef HOST_SINK_OUTPUT_ROUTINES_H
#define HOST_SINK_OUTPUT_ROUTINES_H

#include <cstdint>

#include "core/common/vw_host.h"
#include "host/sink/sink.h"

namespace kord {

class OutputRoutines {
  public:
    explicit OutputRoutines(Sink* sink) : sink_(sink) {}
    OutputRoutines(const OutputRoutines&) = delete;
    OutputRoutines& operator=(const OutputRoutines&) = delete;

    // Installs the routines the sink wants, and the break and fatal-report
    // routines, through the filter's VwSetSoRtn, and passes `this` as the
    // first user word through its VwSetUser.
    void Install(PdfProc* proc, VwSetSoRtnFn set_so_rtn, VwSetUserFn set_user);

    Sink* sink() const { return sink_; }

    // Answer of object boundaries (breaks 10 and 11): 1 stops the read call.
    bool yield_at_objects = false;

    // Ids handed back by SOCreateBrush, SOObtainObjectId, SODeclareFontWidths:
    // start at 1, one counter per kind, per document.
    uint32_t next_brush = 1;
    uint32_t next_object_id = 1;
    uint32_t next_widths_id = 1;

    int32_t fatal_code = 0;  // first SOReportFatal code, 0 if none
    int fatal_count = 0;     // SOReportFatal calls
    uint32_t end_break = 0;  // 2 or 3 once such a break was sent; the driver clears it

  private:
    Sink* sink_;
};

}  // namespace kord

#endif  // HOST_SINK_OUTPUT_ROUTINES_H
