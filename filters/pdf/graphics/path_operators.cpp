// Path construction operators and the coordinate transform (cm). Registered in the operator table;
// they accept their operands and do nothing yet.
#include "filters/pdf/interpreter/handlers.h"

PdfStatus cmdm(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdl(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdc(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdv(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdy(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdh(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdre(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
