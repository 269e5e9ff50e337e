// Gradient brushes for shadings: the host is given the brush kind of the
// shading type and hands back a brush id that the painting operators use.
#include "filters/pdf/graphics/color.h"
#include "filters/pdf/lifecycle/host_calls.h"

PdfStatus CreateGradientBrush(int32_t shading_type, Shape* shape, PdfProc* proc) {
    GradientBrushRecord record{};
    switch (shading_type) {
        case 2:  // axial
            record = GradientBrushRecord{0, 0, 100, 0, 0xFFFFFFFFu};
            break;
        case 3:  // radial
            record = GradientBrushRecord{1, 50, 50, 0, 0xFFFFFFFFu};
            break;
        default:
            record = GradientBrushRecord{0x80000002u, 50, 50, 0, 0xFFFFFFFFu};
            break;
    }
    uint32_t id = 0;
    HostCreateBrush(proc, &record, &id);
    shape->saved.brush_value = id;
    shape->saved.brush_style = PDF_BRUSH_GRADIENT;
    return PDF_OK;
}
