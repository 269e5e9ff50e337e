// Resource lookup: a category (Font, ColorSpace, XObject, ...) of the resources
// in force, those of the innermost running form first, then those of the
// annotation whose appearance is read, then the page's.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"

namespace {

enum { kMoveOn = 1 };

// 0 with the category; kMoveOn when the resources lack it (out empty); the
// lookup status when the holder has no Resources dictionary.
PdfStatus CategoryIn(PDFObj* holder, const char* category, PDFObj* out, PdfProc* proc) {
    PDFObj resources{};
    PdfStatus status = GetInheritDictObj(holder, "Resources", &resources, proc);
    if (status == PDF_OK && resources.type != PDF_DICTIONARY) status = PDF_ERR_NOT_FOUND;
    if (status == PDF_OK) {
        if (GetDictObj(&resources, category, out, proc) != PDF_OK) {
            FreePDFObj(out, proc);
            memset(out, 0, sizeof *out);
            status = kMoveOn;
        }
    }
    FreePDFObj(&resources, proc);
    return status;
}

}  // namespace

PdfStatus GetObjFromResources(const char* category, PDFObj* out, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    if (proc->doc.f.shape.work.state_flags & PDF_STATE_IN_FORM) {
        for (int slot = PDF_FORM_SLOTS - 1; slot >= 0; --slot) {
            if (!proc->res.form_slots[slot]) continue;
            auto* form = reinterpret_cast<PDFObj*>(proc->res.form_slots[slot]);
            if (CategoryIn(form, category, out, proc) == PDF_OK) return PDF_OK;
            break;
        }
    }
    // Inside an annotation's appearance its resources come next.
    PdfAnnotState* annot = &proc->res.annot;
    uint32_t number = proc->doc.f.annotation;
    if (number != 0 && number == annot->loaded && annot->appearance.type == PDF_STREAM &&
        CategoryIn(&annot->appearance, category, out, proc) == PDF_OK)
        return PDF_OK;
    PDFObj page{};
    PdfStatus status = GetPageObj(&page, proc->doc.f.section, proc);
    if (status == PDF_OK) status = CategoryIn(&page, category, out, proc);
    FreePDFObj(&page, proc);
    return status == kMoveOn ? PDF_OK : status;
}
