// Gradient brushes for shadings: the host is given the brush kind of the
// shading type and hands back a brush id that the painting operators use.
// With the gradients extension the brush's geometry and colours are kept by
// its id and follow its brush record at every fill.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects.h"

namespace {

PdfExtGradient** Kept(PdfProc* proc) {
    return static_cast<PdfExtGradient**>(proc->res.gradients.block);
}

}  // namespace

void KeepGradient(const PdfExtGradient* gradient, PdfProc* proc) {
    List& kept = proc->res.gradients;
    auto* copy = static_cast<PdfExtGradient*>(PdfAlloc(proc, gradient->size));
    if (!copy) return;
    memcpy(copy, gradient, gradient->size);
    if (kept.count == PDF_GRADIENTS_KEPT) {
        PdfFree(proc, Kept(proc)[0]);
        memmove(Kept(proc), Kept(proc) + 1, sizeof(PdfExtGradient*) * (kept.count - 1));
        Kept(proc)[kept.count - 1] = copy;
        return;
    }
    if (AddElementToList(&kept, &copy, sizeof copy, proc) != PDF_OK) PdfFree(proc, copy);
}

void KeepShadingGradient(PDFObj* shading, const Matrix* to_page, uint32_t brush, PdfProc* proc) {
    auto* g = static_cast<PdfExtGradient*>(PdfAlloc(proc, sizeof(PdfExtGradient)));
    if (!g) return;
    if (BuildGradient(shading, to_page, brush, g, proc)) KeepGradient(g, proc);
    PdfFree(proc, g);
}

void SendGradient(uint32_t brush, PdfProc* proc) {
    const List& kept = proc->res.gradients;
    for (uint32_t i = kept.count; i-- > 0;) {
        const PdfExtGradient* g = Kept(proc)[i];
        if (g->brush != brush) continue;
        HostSetGraphicAttribute(proc, PDF_EXT_ATTR_GRADIENT, g->size, g);
        return;
    }
}

void DestroyGradients(PdfProc* proc) {
    List& kept = proc->res.gradients;
    for (uint32_t i = 0; i < kept.count && kept.block; ++i) PdfFree(proc, Kept(proc)[i]);
    DestroyList(&kept, proc);
}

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
