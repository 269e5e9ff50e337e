// Form XObjects, run in place: the form's content stream becomes the current
// content stream for the time of the form, under the form's Matrix and with
// its fonts added to the page's; afterwards the content stream, the position
// and the saved part of the graphics state are what they were before.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/graphics_ext.h"
#include "filters/pdf/graphics/images.h"
#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/interpreter/interpreter.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/sections.h"
#include "filters/pdf/objects/objects.h"
#include "filters/pdf/text/text.h"

namespace {

// What the form replaces while it runs; the content stream itself waits in
// the document's resources, where a close finds it if the call is abandoned.
struct SavedContent {
    StreamProps props;
    uint16_t valid;
    uint32_t page;
    uint16_t index;
    uint32_t position;
    uint32_t file_position;
};

void SaveContent(SavedContent* s, int slot, PdfProc* proc) {
    PdfResources* res = &proc->res;
    res->form_saved_content[slot] = res->content;
    s->props = res->content_props;
    s->valid = res->content_valid;
    s->page = res->content_page;
    s->index = res->content_index;
    s->position = proc->doc.f.stream_pos;
    s->file_position = 0;
    if (res->file) res->file->tell(res->file, &s->file_position);
}

void RestoreContent(const SavedContent* s, int slot, PdfProc* proc) {
    PdfResources* res = &proc->res;
    res->content = res->form_saved_content[slot];
    memset(&res->form_saved_content[slot], 0, sizeof res->form_saved_content[slot]);
    res->content_props = s->props;
    res->content_valid = s->valid;
    res->content_page = s->page;
    res->content_index = s->index;
    proc->doc.f.stream_pos = s->position;
    if (res->file) res->file->seek(res->file, VW_SEEK_SET, static_cast<int32_t>(s->file_position));
}

// Frees the states a form's unbalanced q left on the form stack.
void DestroyFormStack(PdfProc* proc) {
    HandleArray* stack = &proc->res.form_stack;
    if (stack->count > 0 && LockHandleArray(stack)) {
        for (uint32_t i = 0; i < stack->count; ++i)
            PdfFree(proc, reinterpret_cast<void*>(stack->data[i]));
        UnLockHandleArray(stack);
    }
    DestroyHandleArray(stack, proc);
    proc->res.deep.form_unstored = 0;
}

// Runs the open form stream command by command until it ends or a handler
// fails; the end of the form's data is a normal end.
PdfStatus RunForm(Shape* shape, PdfProc* proc) {
    for (;;) {
        uint16_t kind = PDF_ELEMENT_NONE;
        PdfStatus status = GetNextSectionElement(shape, &kind, proc);
        if (status == PDF_ERR_END_OF_DATA) return PDF_OK;
        if (status != PDF_OK || kind != PDF_ELEMENT_NONE) return status;
    }
}

}  // namespace

PdfStatus DoForm(PDFObj* form, Shape* shape, PdfProc* proc) {
    PdfResources* res = &proc->res;
    int slot = -1;
    for (int i = 0; i < PDF_FORM_SLOTS && slot < 0; ++i)
        if (!res->form_slots[i]) slot = i;
    if (slot < 0) return PDF_ERR_STACK_FULL;

    auto* saved_shape = static_cast<ShapeSaved*>(PdfAlloc(proc, sizeof(ShapeSaved)));
    if (!saved_shape) return PDF_ERR_MEMORY;
    CopyShapeToStackElement(saved_shape, shape);
    SavedContent saved;
    SaveContent(&saved, slot, proc);

    PDFObj value;
    memset(&value, 0, sizeof value);
    if (GetDictObj(form, "Matrix", &value, proc) == PDF_OK && value.type == PDF_ARRAY) {
        double m[6] = {1, 0, 0, 1, 0, 0};
        if (Read23Matrix(&value, m, proc) == PDF_OK) {
            Matrix product = {m[0], m[1], m[2], m[3], m[4], m[5]};
            ConcatenateMatrix(&product, &shape->saved.ctm);
            shape->saved.ctm = product;
        }
    }
    FreePDFObj(&value, proc);
    memset(&value, 0, sizeof value);

    bool fonts_added = false;
    uint32_t first_font = 0;
    if (GetInheritDictObj(form, "Resources", &value, proc) == PDF_OK &&
        value.type == PDF_DICTIONARY)
        fonts_added = AddFormFonts(&value, &first_font, proc) == PDF_OK;
    FreePDFObj(&value, proc);

    res->form_slots[slot] = reinterpret_cast<uintptr_t>(form);
    res->form_serials[slot] = PdfNewOwnerSerial(proc);
    res->form_fonts_first[slot] = fonts_added ? first_font : res->page_fonts.count;
    res->form_base[slot] = shape->saved.ctm;
    shape->work.state_flags |= PDF_STATE_IN_FORM;

    memset(&res->content, 0, sizeof res->content);
    res->content_valid = 0;
    proc->doc.f.stream_pos = 0;
    StreamProps props;
    PdfStatus status = GetStreamProp(form, &props, proc);
    if (status == PDF_OK) status = OpenStream(&props, &res->content, res->file, proc);
    if (status == PDF_OK) {
        res->content_props = props;
        status = RunForm(shape, proc);
    }
    CloseStream(&res->content, proc);
    RestoreContent(&saved, slot, proc);

    if (fonts_added && first_font < res->page_fonts.count)
        SetListSize(&res->page_fonts, res->page_fonts.element_size, first_font ? first_font : 1,
                    proc);

    res->form_slots[slot] = 0;
    res->form_serials[slot] = 0;
    res->form_fonts_first[slot] = 0;
    if (slot == 0) shape->work.state_flags &= ~PDF_STATE_IN_FORM;
    CopyStackedInfoToShape(shape, saved_shape);
    SyncOpacity(shape, proc);
    PdfFree(proc, saved_shape);
    if (!(shape->work.state_flags & PDF_STATE_IN_FORM)) DestroyFormStack(proc);
    return status;
}
