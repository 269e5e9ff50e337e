// Paths: runs of points built by the path operators, their report to the
// host when painted or clipped, and the clip tags that Q re-selects.
#ifndef FILTERS_PDF_GRAPHICS_PATHS_H
#define FILTERS_PDF_GRAPHICS_PATHS_H

#include <stdint.h>

#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/interpreter/interpreter_records.h"
#include "filters/pdf/vs_pdf.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Runs (path_build.cpp) -------------------------------------------------

// A new empty run of kind 0 in *slot; null when memory runs out.
void AllocGraphicalShape(GraphicalShape** slot, PdfProc* proc);
// Appends a point; 0, or 13 when the block cannot grow (the point is dropped).
PdfStatus AddPointToGraphShape(GraphicalShape* run, PathPoint point, PdfProc* proc);
// Frees the run in *slot and clears the slot; a null slot is ignored.
void DestroyGraphicalShape(GraphicalShape** slot, PdfProc* proc);
// Frees every run and the path list itself.
void DestroyPathList(PdfProc* proc);

// ---- Painting and clipping (path_paint.cpp, clip.cpp) ----------------------

// Sends the path's runs to the host (grouped when filled or clipped) and,
// with discard, frees them; reports a pending clip under its tag.
void DescribePath(Shape* shape, int clip, int discard, PdfProc* proc);

// Starts a subpath that is the rectangle with the two opposite corners, the
// first corner first, as re does (the path's transform goes out first).
void AddRectanglePath(PathPoint corner, PathPoint opposite, Shape* shape, PdfProc* proc);
// The colour word of the brush: 0 for pattern and gradient brushes.
uint32_t GetCurrentNonStrokingColor(const Shape* shape);
// Records a clip tag at the current q level (at most 32).
void AddClipTagId(Shape* shape, uint16_t tag);
// Tells the host to drop all clipping.
void ResetClipPath(PdfProc* proc, Shape* shape);
// Q's part: collects the clip tags of the stored levels (at most 16), in
// form-stack then fixed-slot order; with the deep-state extension the stored
// levels past the fifth follow, lowest first, and up to 64 tags are taken.
uint16_t CollectClipTags(const Shape* shape, PdfProc* proc, uint16_t tags[PDF_CLIP_COLLECT_DEEP]);
// After a restore: drops all clipping and re-selects the collected tags.
void ReselectClipTags(Shape* shape, PdfProc* proc, const uint16_t* tags, uint16_t count);

#ifdef __cplusplus
}
#endif

#endif  // FILTERS_PDF_GRAPHICS_PATHS_H
