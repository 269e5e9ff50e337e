// Path, painting, clipping, colour, transform, image and shading operators.
// Registered in the operator table; they accept their operands and do
// nothing yet.
#include "filters/pdf/interpreter/handlers.h"

// Gives each graphics operator here a handler of one shared signature that reads none of its four
// parameters and answers PDF_OK. The caller therefore sees success whatever the operands are, even
// when their number or types do not fit the operator. Shape and PdfProc stay untouched, so the
// handlers share no state and need no order of calls.
PdfStatus cmdB(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
// Takes no bytes from the content stream, so image data that follows BI is not skipped by this
// handler.
PdfStatus cmdBI(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
// `Star` stands for the asterisk of the PDF operator B*, which a C++ identifier cannot hold; f*,
// b* and W* are named the same way.
PdfStatus cmdBStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdCS(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
// The operand is not looked up, so a name without a matching XObject also gives PDF_OK.
PdfStatus cmdDo(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdF(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdG(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdJ(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdK(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdRG(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdS(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdSC(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdSCN(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdW(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdWStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
// Differs from cmdB in letter case alone, as the PDF operators b and B do, so matching operators
// to handlers has to be case-sensitive.
PdfStatus cmdb(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdbStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdc(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdcm(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdcs(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdd(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdf(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdfStar(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdg(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdh(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdj(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdk(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdl(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdm(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdn(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdre(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdrg(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmds(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdsc(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdscn(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdsh(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdv(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdw(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
PdfStatus cmdy(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}
