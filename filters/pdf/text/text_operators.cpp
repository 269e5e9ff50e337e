// Text-state and text-showing operators. Registered in the operator table;
// they accept their operands and do nothing yet.
#include "filters/pdf/interpreter/handlers.h"

PdfStatus cmdBT(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdDoubleQuote(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdET(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdQuote(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTD(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTL(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTc(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTd(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTf(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTj(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTm(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTr(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTs(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdTw(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
