// Object helpers of the font code.
#include "filters/pdf/text/font_objects.h"

#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"

// Overwrites out without freeing it, so out must own nothing on entry. On success the caller frees
// it.
PdfStatus ResolveFontObj(const PDFObj* value, PDFObj* out, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    if (value->type != PDF_REFERENCE) return CopyPDFObj(out, value, proc);
    PdfStatus status = GetObjByRef(&proc->res.xref, value, out, proc);
    for (int hops = 0; status == PDF_OK && out->type == PDF_REFERENCE; ++hops) {
        // The reference moves from out to ref, and out is cleared so that the two don't own the
        // same data when ref is freed.
        PDFObj ref = *out;
        memset(out, 0, sizeof *out);
        // After the first lookup, eight more are allowed; a longer chain, or references that form
        // a loop, ends in PDF_ERR_STRUCTURE.
        status = hops < 8 ? GetObjByRef(&proc->res.xref, &ref, out, proc) : PDF_ERR_STRUCTURE;
        FreePDFObj(&ref, proc);
    }
    if (status != PDF_OK) {
        FreePDFObj(out, proc);
        memset(out, 0, sizeof *out);
    }
    return status;
}

PdfStatus GetFontInt(PDFObj* dict, const char* key, int32_t* value, PdfProc* proc) {
    PDFObj obj{};
    PdfStatus status = GetDictObj(dict, key, &obj, proc);
    if (status == PDF_OK && obj.type != PDF_INTEGER) status = PDF_ERR_NOT_FOUND;
    // *value is written only on success, so a default the caller set beforehand survives a missing
    // key.
    if (status == PDF_OK) *value = obj.value.integer;
    FreePDFObj(&obj, proc);
    return status;
}

PDFObj* FontArrayItems(PDFObj* array, uint32_t* count) {
    *count = 0;
    PDFObjList* list = PDFObjArray(array);
    if (!list || !list->block) return nullptr;
    *count = list->count;
    // The items still belong to the array and must not be used after it is freed.
    return static_cast<PDFObj*>(list->block);
}

const char* FontNameText(PDFObj* obj) {
    if (obj->type != PDF_NAME) return nullptr;
    return PDFObjText(obj);
}
