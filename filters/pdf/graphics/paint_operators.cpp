// Path painting, clipping, shading and line-style operators. Registered in the operator table;
// they accept their operands and do nothing yet.
#include "filters/pdf/interpreter/handlers.h"

PdfStatus cmdS(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmds(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdf(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdF(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdfStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdB(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdBStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdb(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdbStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdn(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdW(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdWStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdsh(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdw(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdJ(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdj(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdd(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
