// Text colour until the colour operators provide it: the fill colour as the
// text colour. A weak definition, so the real one replaces it.
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"

__attribute__((weak)) void DescribeTextColor(uint32_t color, Shape*, PdfProc* proc) {
    HostSetTextColor(proc, 0, color);
}
