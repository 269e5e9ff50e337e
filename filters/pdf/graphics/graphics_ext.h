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

// A cleared state (page start, each annotation): the PDF defaults of the
// extension state; with the pens extension the designed pen style starts
// with butt caps and miter joins.
void InitShapeExtensions(Shape* shape, PdfProc* proc);
// Page start: what the host is taken to start each page with (opaque, the
// default pen, text mode 0).
void ResetHostExtensionState(PdfProc* proc);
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

// ---- Gradients (shadings.cpp, gradient_brush.cpp) ----------------------

// The gradient record of a shading dictionary for brush `brush`, shading
// space mapped to page space by `to_page`; false when the shading cannot be
// read (the designed brush alone then stands).
bool BuildGradient(PDFObj* shading, const Matrix* to_page, uint32_t brush, PdfExtGradient* out,
                   PdfProc* proc);
// Keeps the record by its brush id (the last PDF_GRADIENTS_KEPT are kept).
void KeepGradient(const PdfExtGradient* gradient, PdfProc* proc);
// BuildGradient and KeepGradient for the shading of a new brush.
void KeepShadingGradient(PDFObj* shading, const Matrix* to_page, uint32_t brush, PdfProc* proc);
// After the brush record of a fill with gradient brush `brush`: its record,
// when it is kept.
void SendGradient(uint32_t brush, PdfProc* proc);
void DestroyGradients(PdfProc* proc);
// The default space of the content being read, in page space: the
// identity on the page, the form's space (its Matrix under the CTM of its
// Do) inside a form. Pattern matrices map to it.
Matrix PatternBase(const Shape* shape, const PdfProc* proc);

// ---- Tiling patterns (tiling_patterns.cpp) --------------------------------

// scn with a tiling pattern (the pattern stream, its object number and
// generation, the scn operands): the pattern and its colour become the
// fill's, and its cell is delivered when the host does not have it yet on
// this page.
void UseTilingPattern(PDFObj* pattern, const uint32_t key[2], PDFObj* operands, uint8_t count,
                      Shape* shape, PdfProc* proc);
// After the brush record of a fill with a tiling pattern.
void SendTilingFill(const Shape* shape, PdfProc* proc);

#endif  // FILTERS_PDF_GRAPHICS_GRAPHICS_EXT_H
