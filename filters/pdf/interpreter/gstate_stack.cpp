// Placeholder: graphics-state stack and the generic handler.
#include "filters/pdf/interpreter/handlers.h"

PdfStatus cmdGeneric(PDFObj*, uint8_t, Shape*, PdfProc*) { return PDF_OK; }
PdfStatus cmdQ(PDFObj*, uint8_t, Shape*, PdfProc*) { return PDF_OK; }
PdfStatus cmdq(PDFObj*, uint8_t, Shape*, PdfProc*) { return PDF_OK; }
