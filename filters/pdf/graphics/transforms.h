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

// Exact-geometry extension: path points are kept and sent in units of
// 1 / PointScale user units, a power of two times 16 no smaller than 16
// times the CTM's largest linear coefficient (so one unit is at most 1/16 of
// a page unit), and the transform list's coefficients are divided by it.
double PointScale(const Matrix* m);
// A numeric operand as a path coordinate: OperandCoordinate, or with the
// exact-geometry extension the value in units of 1 / PointScale.
int32_t UserCoordinate(const PDFObj* obj, const Shape* shape, const PdfProc* proc);
// A whole-unit user-space point as a path point: unchanged, or with the
// exact-geometry extension in units of 1 / PointScale.
PathPoint UserPoint(int32_t x, int32_t y, const Shape* shape, const PdfProc* proc);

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
