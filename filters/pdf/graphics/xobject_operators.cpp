// XObject and inline-image operators. Registered in the operator table;
// they accept their operands and do nothing yet.
#include "filters/pdf/interpreter/handlers.h"

PdfStatus cmdDo(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdBI(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
