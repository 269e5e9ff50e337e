// Content-stream interpreter core: the command parser, the operator table
// and its dispatch, the graphics-state stack and the square root.
#ifndef FILTERS_PDF_INTERPRETER_INTERPRETER_H
#define FILTERS_PDF_INTERPRETER_INTERPRETER_H

#include <stddef.h>

#include "filters/pdf/interpreter/interpreter_records.h"

// Element kinds the parser and the read loop hand back: nothing special, end
// of the document, end of the section.
enum {
    PDF_ELEMENT_NONE = 0,
    PDF_ELEMENT_END_DOCUMENT = 2,
    PDF_ELEMENT_END_SECTION = 3,
};

// ---- Sections (command_parser.cpp) ----------------------------------------
// Pages the section loop reaches. The section number is 16-bit and stops at
// 65535, so at most 65535 pages are read and section 65535 always lies past
// the end: a larger page tree can neither repeat a page forever nor wrap.
// With VW_OPEN_EXT_MANY_PAGES the full section number reaches every page.
uint32_t ReadableSectionCount(const PdfProc* proc);
// True on the last readable page, and when there are no pages at all: the end
// of what is read there is the end of the document.
bool OnLastSection(const PdfProc* proc);

// ---- Commands (command_parser.cpp) ----------------------------------------
// Reads one command (operands, then the operator keyword) from the page's open
// content stream, at the saved byte position, moving on to the page's next
// content stream at the end of one. Sets *kind when the page's streams run
// out (3 more pages follow, 2 after the last page).
PdfStatus ParseNextCmd(Cmd* cmd, uint16_t* kind, PdfProc* proc);
// Closes the current content stream and opens the page's next one, pointing
// `stream` at it; sets *kind when there is none or it cannot be opened.
PdfStatus SetNextPageStream(InputStream* stream, uint16_t* kind, PdfProc* proc);
void FreeCmd(Cmd* cmd, PdfProc* proc);
// 1 when every object of the command is locked, 0 when a lock failed.
int LockCmd(Cmd* cmd, PdfProc* proc);
void UnlockCmd(Cmd* cmd);

// ---- Operator table (operator_table.cpp) ------------------------------------
// Halving search over `count` entries of `entry_size` bytes whose first bytes
// hold a zero-terminated key in ascending byte order. 0 found (*entry set), 25
// not found.
PdfStatus FindTableEntry(const void* table, const char* key, size_t entry_size, uint16_t count,
                         const void** entry);
// 1 when the operand type code accepts the object type, else 0.
int CheckArgumentType(uint32_t type, uint32_t code);
// Looks the operator up, checks the operands and calls the handler.
PdfStatus ExecCmd(Cmd* cmd, Shape* shape, PdfProc* proc);

// ---- Graphics-state stack (gstate_stack.cpp) --------------------------------
void CopyShapeToStackElement(ShapeSaved* slot, const Shape* shape);
void CopyStackedInfoToShape(Shape* shape, const ShapeSaved* slot);
PdfStatus PushShape(Shape* shape, PdfProc* proc);
PdfStatus PopShape(Shape* shape, PdfProc* proc);
// q levels stored outside forms: 5, or PDF_GS_DEEP_LEVELS with the
// deep-state extension.
uint16_t StoredLevels(const PdfProc* proc);

// ---- Levels past the fifth (deep_state.cpp) ---------------------------------
// With the deep-state extension, q levels 5 to PDF_GS_DEEP_LEVELS - 1 outside
// forms are stored in the resources, named from the document data.
// Stores the state as level `level` on top of the page's levels; 13 when
// memory runs out (the level is then only counted).
PdfStatus PushDeepLevel(const Shape* shape, uint16_t level, PdfProc* proc);
// Restores level `level` when it is the stored top, and drops it; false
// when it was not stored (nothing changes).
bool PopDeepLevel(Shape* shape, uint16_t level, PdfProc* proc);
// Drops the page's levels (page start).
void ResetDeepLevels(PdfProc* proc);
// VwGetData: the levels of the position handed out stay held.
void HoldDeepLevels(PdfProc* proc);
// VwSetData, after the document data was replaced: the page now holds the
// restored position's levels, when they are still held, and lets go of the
// levels of `previous_top` (the top before the restore).
void AdoptDeepLevels(uint32_t previous_top, uint32_t previous_serial, PdfProc* proc);
// The stored levels, lowest first; at most `max`.
uint16_t DeepLevelsBottomUp(PdfProc* proc, const ShapeSaved** levels, uint16_t max);

// ---- Numeric functions (sqrt.cpp) -------------------------------------------
// Square root of |x| from a table start value and Newton's iteration.
double SQRT(double x);

#endif
