// Temporary stand-ins for routines of the colour, transform, resource and font
// code, until their real versions arrive; each goes when its real one does.
#include <string.h>

#include "filters/pdf/graphics/images_stubs.h"
#include "filters/pdf/host_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/host_calls.h"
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

PdfStatus GetColorSpaceByName(const char* name, ColorSpace* cs, PdfProc*) {
    static const struct {
        const char* name;
        uint32_t type;
    } kNames[] = {{"DeviceRGB", PDF_CS_DEVICE_RGB},
                  {"RGB", PDF_CS_DEVICE_RGB},
                  {"DeviceGray", PDF_CS_DEVICE_GRAY},
                  {"G", PDF_CS_DEVICE_GRAY},
                  {"DeviceCMYK", PDF_CS_DEVICE_CMYK},
                  {"CMYK", PDF_CS_DEVICE_CMYK},
                  {"CalRGB", PDF_CS_CAL_RGB},
                  {"CalGray", PDF_CS_CAL_GRAY},
                  {"Lab", PDF_CS_LAB},
                  {"ICCBased", PDF_CS_ICC_BASED},
                  {"DeviceN", PDF_CS_DEVICE_N},
                  {"Separation", PDF_CS_SEPARATION},
                  {"Indexed", PDF_CS_INDEXED}};
    cs->type = PDF_CS_NONE;
    for (const auto& e : kNames)
        if (name && strcmp(name, e.name) == 0) cs->type = e.type;
    return PDF_OK;
}

PdfStatus GetColorSpaceInfo(PDFObj* obj, ColorSpace* cs, PdfProc* proc) {
    if (obj->type == PDF_NAME) {
        GetColorSpaceByName(PDFObjText(obj), cs, proc);
        UnlockPDFObj(obj);
        return cs->type == PDF_CS_NONE ? PDF_ERR_MALFORMED : PDF_OK;
    }
    if (obj->type != PDF_ARRAY) return PDF_OK;
    PDFObjList* list = PDFObjArray(obj);
    if (!list) return PDF_ERR_MEMORY;
    PdfStatus status = PDF_OK;
    if (list->count > 0 && LockList(list)) {
        auto* items = static_cast<PDFObj*>(list->data);
        if (items[0].type == PDF_NAME) {
            GetColorSpaceByName(PDFObjText(&items[0]), cs, proc);
            UnlockPDFObj(&items[0]);
        }
        if (cs->type == PDF_CS_ICC_BASED && list->count > 1) {
            PDFObj profile, n;
            memset(&profile, 0, sizeof profile);
            memset(&n, 0, sizeof n);
            if (GetObjByRef(&proc->res.xref, &items[1], &profile, proc) == PDF_OK &&
                GetDictObj(&profile, "N", &n, proc) == PDF_OK && n.type == PDF_INTEGER)
                cs->params.components = static_cast<uint16_t>(n.value.integer);
            else
                status = PDF_ERR_MALFORMED;
            FreePDFObj(&n, proc);
            FreePDFObj(&profile, proc);
        } else if (cs->type == PDF_CS_INDEXED) {
            cs->type = PDF_CS_NONE;
        }
        UnLockList(list);
    }
    UnlockPDFObj(obj);
    return status;
}

uint16_t GetColorBPP(const ColorSpace* cs, PdfProc*) {
    switch (cs->type) {
        case PDF_CS_DEVICE_RGB:
        case PDF_CS_CAL_RGB:
        case PDF_CS_LAB:
            return 3;
        case PDF_CS_DEVICE_GRAY:
        case PDF_CS_CAL_GRAY:
            return 1;
        case PDF_CS_DEVICE_CMYK:
            return 4;
        case PDF_CS_ICC_BASED:
        case PDF_CS_DEVICE_N:
            return cs->params.components;
        case PDF_CS_INDEXED:
            return cs->params.indexed.base_block
                       ? GetColorBPP(cs->params.indexed.base_block, nullptr)
                       : 0;
        default:
            return 0;
    }
}

void DestroyColor(ColorSpace* cs, PdfProc* proc) {
    if (cs->type == PDF_CS_INDEXED) {
        PdfFree(proc, cs->params.indexed.base_block);
        PdfFree(proc, cs->params.indexed.palette_block);
    }
    memset(cs, 0, sizeof *cs);
}

PdfStatus Read23Matrix(PDFObj* array, double* out, PdfProc*) {
    PDFObjList* list = PDFObjArray(array);
    if (!list) return PDF_ERR_MEMORY;
    if (list->count >= 6 && LockList(list)) {
        auto* items = static_cast<PDFObj*>(list->data);
        for (int i = 0; i < 6; ++i) out[i] = PDFObjNumber(&items[i]);
        UnLockList(list);
    }
    UnlockPDFObj(array);
    return PDF_OK;
}

PdfStatus ConcatenateMatrix(Matrix* a, const Matrix* b) {
    Matrix r;
    r.a = a->a * b->a + a->b * b->c;
    r.b = a->a * b->b + a->b * b->d;
    r.c = a->c * b->a + a->d * b->c;
    r.d = a->c * b->b + a->d * b->d;
    r.e = a->e * b->a + a->f * b->c + b->e;
    r.f = a->e * b->b + a->f * b->d + b->f;
    *a = r;
    return PDF_OK;
}

void ResetTransformation(PdfProc* proc) {
    TransformList list;
    memset(&list, 0, sizeof list);
    list.count = 1;
    list.entries[0].flags = PDF_TRANSFORM_RESET;
    HostSetGraphicAttribute(proc, 265, 44, &list);
    proc->doc.f.shape.work.rotation_offsets[0] = 0;
    proc->doc.f.shape.work.rotation_offsets[1] = 0;
}

PdfStatus AddFormFonts(PDFObj*, uint32_t* first, PdfProc* proc) {
    *first = proc->res.page_fonts.count;
    return PDF_OK;
}
