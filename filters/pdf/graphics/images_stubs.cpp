// Temporary stand-ins for routines of the colour, transform, resource and font
// code, until their real versions arrive; each goes when its real one does.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/images_stubs.h"
#include "filters/pdf/host_records.h"
#include "filters/pdf/objects/objects.h"

namespace {

// The category in holder's Resources: 0 with the entry, 1 when Resources is a
// dictionary without it, else the lookup's status.
PdfStatus CategoryIn(PDFObj* holder, const char* category, PDFObj* out, PdfProc* proc) {
    PDFObj resources;
    memset(&resources, 0, sizeof resources);
    PdfStatus status = GetInheritDictObj(holder, "Resources", &resources, proc);
    if (status == PDF_OK && resources.type == PDF_DICTIONARY)
        status = GetDictObj(&resources, category, out, proc) == PDF_OK ? PDF_OK : 1;
    else if (status == PDF_OK)
        status = PDF_ERR_NOT_FOUND;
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
            FreePDFObj(out, proc);
            memset(out, 0, sizeof *out);
            break;
        }
    }
    PDFObj page;
    PdfStatus status = GetPageObj(&page, proc->doc.f.section, proc);
    if (status != PDF_OK) return status;
    status = CategoryIn(&page, category, out, proc);
    FreePDFObj(&page, proc);
    if (status == 1) {
        FreePDFObj(out, proc);
        memset(out, 0, sizeof *out);
        status = PDF_OK;
    }
    return status;
}

PdfStatus AddFormFonts(PDFObj*, uint32_t* first, PdfProc* proc) {
    *first = proc->res.page_fonts.count;
    return PDF_OK;
}
