// The graphics-state stack: q saves the saved part of Shape, Q restores it.
// Outside form XObjects five levels live in the document data; deeper levels
// are counted but not stored. Inside a form every q copies the state into a
// heap block of its own on the form stack.
#include <string.h>

#include "filters/pdf/graphics/paths.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects.h"

namespace {

bool InForm(const Shape* shape) {
    return (shape->work.state_flags & PDF_STATE_IN_FORM) != 0;
}

}  // namespace

void CopyShapeToStackElement(ShapeSaved* slot, const Shape* shape) {
    memcpy(slot, &shape->saved, sizeof *slot);
}

void CopyStackedInfoToShape(Shape* shape, const ShapeSaved* slot) {
    memcpy(&shape->saved, slot, sizeof *slot);
}

PdfStatus PushShape(Shape* shape, PdfProc* proc) {
    if (InForm(shape)) {
        HandleArray* stack = &proc->res.form_stack;
        auto* block = static_cast<ShapeSaved*>(PdfAlloc(proc, sizeof(ShapeSaved)));
        if (!block) return PDF_ERR_MEMORY;
        CopyShapeToStackElement(block, shape);
        uint32_t before = stack->count;
        AddElementToHandleArray(stack, reinterpret_cast<HandleWord>(block), proc);
        if (stack->count != before + 1) {
            PdfFree(proc, block);
            return PDF_ERR_MEMORY;
        }
        return PDF_OK;
    }

    PdfDocFields* doc = &proc->doc.f;
    PdfStatus status = PDF_OK;
    if (doc->gs_depth < PDF_GS_STACK_SLOTS)
        CopyShapeToStackElement(&doc->gs_stack[doc->gs_depth], shape);
    else
        status = PDF_ERR_STACK_FULL;
    // Levels past the fifth are only counted; the count stops short of
    // wrapping, so a flood of q never brings the depth back to 0.
    if (doc->gs_depth < UINT16_MAX) ++doc->gs_depth;
    return status;
}

PdfStatus PopShape(Shape* shape, PdfProc* proc) {
    if (InForm(shape)) {
        HandleArray* stack = &proc->res.form_stack;
        if (stack->count == 0 || !LockHandleArray(stack)) return PDF_ERR_STACK_EMPTY;
        uint32_t last = stack->count - 1;
        auto* block = reinterpret_cast<ShapeSaved*>(stack->data[last]);
        if (block) {
            CopyStackedInfoToShape(shape, block);
            PdfFree(proc, block);
        }
        SetHandleArrayElement(stack, 0, last);
        stack->count = last;
        return PDF_OK;
    }

    PdfDocFields* doc = &proc->doc.f;
    if (doc->gs_depth == 0) return PDF_ERR_STACK_EMPTY;
    --doc->gs_depth;
    if (doc->gs_depth < PDF_GS_STACK_SLOTS)
        CopyStackedInfoToShape(shape, &doc->gs_stack[doc->gs_depth]);
    return PDF_OK;
}

PdfStatus cmdGeneric(PDFObj*, uint8_t, Shape*, PdfProc*) {
    return PDF_OK;
}

PdfStatus cmdq(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    PdfStatus status = PushShape(shape, proc);
    if (status == PDF_ERR_STACK_FULL) status = PDF_OK;
    if (status != PDF_OK) return status;
    // Each stored level lists only the clips set at that level.
    if (!InForm(shape) && proc->doc.f.gs_depth <= PDF_GS_STACK_SLOTS)
        shape->saved.clip_tag_count = 0;
    return PDF_OK;
}

PdfStatus cmdQ(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    // The host keeps its own clip: it drops all clipping and is told again,
    // by tag, the clips of the stored levels, the restored one included.
    bool graphics = (proc->res.options & VW_OPEN_TEXT_ONLY) == 0;
    uint16_t tags[PDF_CLIP_COLLECT];
    uint16_t tag_count = graphics ? CollectClipTags(shape, proc, tags) : 0;
    PdfStatus status = PopShape(shape, proc);
    if (graphics && proc->doc.f.gs_depth < PDF_GS_STACK_SLOTS)
        ReselectClipTags(shape, proc, tags, tag_count);
    if (status == PDF_OK) shape->saved.attrs_changed = 1;
    // The restored font's widths are looked up afresh.
    proc->res.cur_widths[0] = nullptr;
    proc->res.cur_widths[1] = nullptr;
    proc->res.cur_widths_key[0] = 0;
    proc->res.cur_widths_key[1] = 0;
    return status;
}
