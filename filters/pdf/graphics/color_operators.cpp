// Colour operators: stroke and fill colour spaces and colours. Registered in the operator table;
// they accept their operands and do nothing yet.
#include "filters/pdf/interpreter/handlers.h"

PdfStatus cmdCS(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdcs(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdSC(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdsc(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdSCN(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdscn(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdG(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdg(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdRG(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdrg(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdK(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdk(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
