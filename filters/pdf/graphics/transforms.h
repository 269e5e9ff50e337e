// Coordinate transforms: matrix products, the numeric conversions every
// coordinate goes through, the transform list a path is placed by, and the
// mapping of a path point for the host's downward y axis.
#ifndef FILTERS_PDF_GRAPHICS_TRANSFORMS_H
#define FILTERS_PDF_GRAPHICS_TRANSFORMS_H

#include <stdint.h>

#include "filters/pdf/interpreter/interpreter_records.h"
#include "filters/pdf/vs_pdf.h"

#ifdef __cplusplus
extern "C" {
#endif

// Replaces a by a x b (first a, then b); b is unchanged and may be a.
PdfStatus ConcatenateMatrix(Matrix* a, const Matrix* b);

// Truncates toward zero and saturates at the 32-bit limits; NaN goes to the
// limit of its sign.
int32_t DoubleToInt32(double v);
// A 64-bit sum or difference of coordinates, saturated at the 32-bit limits.
int32_t SaturateInt32(int64_t v);
// Rounds half away from zero, then converts as above.
int32_t RoundCoordinate(double v);
// A numeric operand as a coordinate: integers unchanged, reals rounded.
int32_t OperandCoordinate(const PDFObj* obj);

// Ratio word (numerator << 16 | denominator) for one matrix coefficient.
uint32_t MatrixRatio(double v);

// 1 when every coefficient, truncated to an integer, has low 16 bits 1 for
// a and d and 0 for b, c, e and f (so 1.5 0 0 1.9 0.2 0.7 passes).
int isIdentityMatrix(const Matrix* m);

// Computes the page-rotation offsets of the section's page into the shape
// and, when entry is given, fills it as the page-rotation entry.
void SetPageRotation(Shape* shape, TransformEntry* entry, PdfProc* proc);

// Sends the transform list (item 265) for a path about to be built.
void InitPathTransform(Shape* shape, PdfProc* proc);

// Maps a user-space point so that the host, applying the matrix entry, lands
// on page coordinates with y running downwards.
PathPoint MapPathPoint(const Shape* shape, const PdfProc* proc, PathPoint point);

#ifdef __cplusplus
}
#endif

#endif  // FILTERS_PDF_GRAPHICS_TRANSFORMS_H
