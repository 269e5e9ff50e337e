// Records of the graphics subsystem that stay inside the filter: the matrix,
// path runs and the path constants.
#ifndef FILTERS_PDF_GRAPHICS_GRAPHICS_RECORDS_H
#define FILTERS_PDF_GRAPHICS_GRAPHICS_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#include "filters/pdf/objects/object_records.h"

#ifdef __cplusplus
extern "C" {
#endif

// Row-vector convention: (x, y) maps to (a x + c y + e, b x + d y + f).
typedef struct Matrix {
    double a, b, c, d, e, f;
} Matrix;

// One run of a path, owned by the path list.
typedef struct GraphicalShape {
    uint32_t kind;       // 1 polyline, 3 Bezier
    PathPoint* points;   // heap block
    PathPoint* cursor;   // send position; points after each append, null when sent
    uint32_t capacity;   // points; 8 at creation, grows by 16
    uint32_t count;      // points in use
    uint16_t closed;     // h closed the subpath this run ends
    uint16_t continues;  // the run goes on from the previous run's last point
} GraphicalShape;

enum {
    PDF_PATH_POINTS_PER_CHUNK = 128,  // points per object 787
    PDF_CLIP_TAGS = 32,               // clip tags held per q level
    PDF_CLIP_COLLECT = 16,            // clip tags re-selected at Q
    PDF_CLIP_COLLECT_DEEP = 64,       // the same with the deep-state extension
};

struct PdfFunction;

// One entry of the document's colour-block table: the base record and
// palette of an Indexed space (CsIndexed names the entry), or the alternate
// space and tint transform of a Separation or DeviceN space (CsTint).
typedef struct ColorBlock {
    ColorSpace* base;              // null: the entry is free
    struct PdfFunction* function;  // tint transform, one reference; null for Indexed
    uint8_t* palette;
    uint32_t palette_bytes;
    uint32_t serial;  // changes whenever the entry is reused
    uint16_t shared;  // a page's entry (cs, CS), freed when a later page needs one
    uint16_t section;
} ColorBlock;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // FILTERS_PDF_GRAPHICS_GRAPHICS_RECORDS_H
