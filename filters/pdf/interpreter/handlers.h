// The operator handlers the operator table dispatches to. Each is called with
// the command's first operand, the operand count, the page state and the
// document; 0 continues, anything else ends the document (or the form).
#ifndef FILTERS_PDF_INTERPRETER_HANDLERS_H
#define FILTERS_PDF_INTERPRETER_HANDLERS_H

#include "filters/pdf/interpreter/interpreter_records.h"
#include "filters/pdf/vs_pdf.h"

#ifdef __cplusplus
extern "C" {
#endif

// Operands point into a Cmd, which keeps ownership and releases them in FreeCmd. The parser stores
// at most 8 and rejects a command with a ninth, so count is 0 to 8; a handler must check it before
// indexing, as cmdDo does.
typedef PdfStatus (*PdfHandler)(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);

// Interpreter.
PDF_EXPORT PdfStatus cmdGeneric(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// Collects the clip tags before popping, because the pop overwrites the current list. With five
// stored levels and a depth of 6, the first Q only lowers the depth to 5 and leaves the saved
// state's other values alone; the next lowers it to 4 and restores slot 4. An empty stack is
// returned as an error.
PDF_EXPORT PdfStatus cmdQ(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// A full stack is reported as success, since the level is still counted and its Q must find it.
// Outside forms with five stored levels, the fifth q empties the clip list, but the sixth keeps it
// because no copy was stored.
PDF_EXPORT PdfStatus cmdq(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);

// Text.
PDF_EXPORT PdfStatus cmdBT(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// Spelled out, like cmdQuote, because the operator's own character cannot stand in a C identifier.
PDF_EXPORT PdfStatus cmdDoubleQuote(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdET(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdQuote(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdTD(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// The working state keeps the leading negated, so code reading that field must not negate it
// again.
PDF_EXPORT PdfStatus cmdTL(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdTStar(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdTc(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// A word-gap test that comes before the font size is known waits in gap_pending, as 1 from here
// and 2 from cmdTm.
PDF_EXPORT PdfStatus cmdTd(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// The selected font is held as a copy in the saved state, so Q brings it back; cmdQ then clears
// the cached widths, which may belong to another font.
PDF_EXPORT PdfStatus cmdTf(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdTj(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdTm(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdTr(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdTs(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdTw(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);

// Graphics and colour.
PDF_EXPORT PdfStatus cmdB(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdBI(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdBStar(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdCS(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// Takes the last operand as the name, so surplus operands before it are ignored.
PDF_EXPORT PdfStatus cmdDo(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdF(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdG(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// The cap shares pen_style with the dash (bits 0-3) and the join (bits 12-15); it owns bits 8-11
// only.
PDF_EXPORT PdfStatus cmdJ(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdK(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdM(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// Colour words hold red in the low byte, so pure red is 0x0000FF.
PDF_EXPORT PdfStatus cmdRG(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdS(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdSC(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdSCN(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// The pending-clip mark is in the working part of Shape, which q and Q leave untouched.
PDF_EXPORT PdfStatus cmdW(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdWStar(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdb(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdbStar(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdc(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdcm(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdcs(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// The extension state has room for 8 dash values, and a dash_count of 0 means a solid line.
PDF_EXPORT PdfStatus cmdd(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdf(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdfStar(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdg(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdgs(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdh(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdj(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdk(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdl(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
// Starting a subpath also sets the text origin, a field shared with text.
PDF_EXPORT PdfStatus cmdm(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdn(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdre(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdrg(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmds(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdsc(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdscn(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdsh(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdv(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdw(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);
PDF_EXPORT PdfStatus cmdy(PDFObj* operands, uint8_t count, Shape* shape, PdfProc* proc);

#ifdef __cplusplus
}
#endif

#endif
