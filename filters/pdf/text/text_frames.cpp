// Text labels: opening, closing and placing them.
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/text/text.h"

void EndShape(Shape* shape, PdfProc* proc) {
    if (shape->work.path_mode == PDF_PATH_LABEL_OPEN)
        HostSetGraphicAttribute(proc, 1025, 0, nullptr);
    shape->work.path_mode = PDF_PATH_ENDED;
}
