// The graphics-state stack: q saves the saved part of Shape, Q restores it.
// Outside form XObjects five levels live in the document data; deeper levels
// are counted but not stored. Inside a form every q copies the state into a
// heap block of its own on the form stack. With the deep-state extension
// levels up to PDF_GS_DEEP_LEVELS are stored on the page (the ones past the
// fifth in the resources, deep_state.cpp) and inside forms, and deeper ones
// are only counted, in both places.
#include <string.h>

#include "filters/pdf/graphics/graphics_ext.h"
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

bool DeepState(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_DEEP_STATE) != 0;
}

}  // namespace

uint16_t StoredLevels(const PdfProc* proc) {
    return DeepState(proc) ? uint16_t{PDF_GS_DEEP_LEVELS} : uint16_t{PDF_GS_STACK_SLOTS};
}

void CopyShapeToStackElement(ShapeSaved* slot, const Shape* shape) {
    memcpy(slot, &shape->saved, sizeof *slot);
}

void CopyStackedInfoToShape(Shape* shape, const ShapeSaved* slot) {
    memcpy(&shape->saved, slot, sizeof *slot);
}

PdfStatus PushShape(Shape* shape, PdfProc* proc) {
    if (InForm(shape)) {
        HandleArray* stack = &proc->res.form_stack;
        if (DeepState(proc) && stack->count >= PDF_GS_DEEP_LEVELS) {
            if (proc->res.deep.form_unstored < UINT32_MAX) ++proc->res.deep.form_unstored;
            return PDF_OK;
        }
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
    else if (!DeepState(proc) || doc->gs_depth >= PDF_GS_DEEP_LEVELS ||
             PushDeepLevel(shape, doc->gs_depth, proc) != PDF_OK)
        status = PDF_ERR_STACK_FULL;
    // Levels past the fifth are only counted; the count stops short of
    // wrapping, so a flood of q never brings the depth back to 0.
    if (doc->gs_depth < UINT16_MAX) ++doc->gs_depth;
    return status;
}

PdfStatus PopShape(Shape* shape, PdfProc* proc) {
    if (InForm(shape)) {
        HandleArray* stack = &proc->res.form_stack;
        if (proc->res.deep.form_unstored > 0) {
            --proc->res.deep.form_unstored;
            return PDF_OK;
        }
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
    else if (DeepState(proc) && doc->gs_depth < PDF_GS_DEEP_LEVELS)
        PopDeepLevel(shape, doc->gs_depth, proc);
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
    if (!InForm(shape) && proc->doc.f.gs_depth <= StoredLevels(proc))
        shape->saved.clip_tag_count = 0;
    return PDF_OK;
}

PdfStatus cmdQ(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    // The host keeps its own clip: it drops all clipping and is told again,
    // by tag, the clips of the stored levels, the restored one included.
    bool graphics = (proc->res.options & VW_OPEN_TEXT_ONLY) == 0;
    uint16_t tags[PDF_CLIP_COLLECT_DEEP];
    uint16_t tag_count = graphics ? CollectClipTags(shape, proc, tags) : 0;
    PdfStatus status = PopShape(shape, proc);
    if (graphics && proc->doc.f.gs_depth < StoredLevels(proc))
        ReselectClipTags(shape, proc, tags, tag_count);
    if (graphics) SyncOpacity(shape, proc);
    if (status == PDF_OK) shape->saved.attrs_changed = 1;
    // The restored font's widths are looked up afresh.
    proc->res.cur_widths[0] = nullptr;
    proc->res.cur_widths[1] = nullptr;
    proc->res.cur_widths_key[0] = 0;
    proc->res.cur_widths_key[1] = 0;
    return status;
}
