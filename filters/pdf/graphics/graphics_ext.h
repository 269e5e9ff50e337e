// The graphics extensions' routines beyond the PDF functions: the state
// that follows the graphics state (opacity, line style), Separation and
// DeviceN colours through their tint transforms, gradients, tiling pattern
// cells and exact geometry. Each acts only with its VW_OPEN_EXT_* bit.
#ifndef FILTERS_PDF_GRAPHICS_GRAPHICS_EXT_H
#define FILTERS_PDF_GRAPHICS_GRAPHICS_EXT_H

#include <stdint.h>

#include "filters/pdf/lifecycle/doc_records.h"

inline bool HasExtension(const PdfProc* proc, uint32_t bit) {
    return (proc->res.options & bit) != 0;
}

// ---- Extension state (ext_state.cpp) --------------------------------------

// Page start: the PDF defaults of the extension state, and nothing told to
// the host yet; with the pens extension the designed pen style starts with
// butt caps and miter joins.
void InitShapeExtensions(Shape* shape, PdfProc* proc);
// Opacity extension: tells the host the fill and stroke opacity when they
// differ from what it was last told on this page.
void SyncOpacity(Shape* shape, PdfProc* proc);
// Pens extension: the line style of the stroke about to be described, when
// it differs from the one last sent on this page.
void SendExtPen(Shape* shape, PdfProc* proc);
// Glyphs extension: the text render mode with its colours, when it changed.
void SendTextRender(Shape* shape, PdfProc* proc);
// The square root of the CTM's |determinant|: how user lengths scale.
double CtmScale(const Matrix* m);
// A 32-bit fingerprint of a record, never 0.
uint32_t RecordFingerprint(const void* record, uint32_t size);

#endif  // FILTERS_PDF_GRAPHICS_GRAPHICS_EXT_H
