// Dictionary lookups: plain, with references resolved, and inherited through
// Parent links. Results are deep copies the caller owns.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

// The first entry with this key, or null. The object stays locked while the
// caller uses the entry.
PDFDictEntry* FindEntry(PDFDictEntryList* list, const char* key) {
    if (!list || !list->block) return nullptr;
    auto* entries = static_cast<PDFDictEntry*>(list->block);
    for (uint32_t i = 0; i < list->count; ++i)
        if (strcmp(PDFDictEntryKey(&entries[i]), key) == 0) return &entries[i];
    return nullptr;
}

void MakeEmpty(PDFObj* out) {
    memset(out, 0, sizeof *out);
}

// Replaces a reference in out by the object it names, as long as the result
// is a reference again, up to a bounded chain.
PdfStatus ResolveChain(PDFObj* out, PdfProc* proc, PdfParseContext* ctx) {
    for (int hops = 0; out->type == PDF_REFERENCE; ++hops) {
        PDFObj ref;
        MovePDFObj(&ref, out, proc);
        if (hops == kPdfMaxReferenceChain) return kPdfStatusChainTooLong;
        PdfStatus status = GetObjByRefIn(&proc->res.xref, &ref, out, proc, ctx);
        FreePDFObj(&ref, proc);
        if (status != PDF_OK) {
            FreePDFObj(out, proc);
            return status;
        }
    }
    return PDF_OK;
}

// Follows start through references as ResolveChain does, borrowing the
// objects the cache holds. start is owned, or points at an object that stays
// valid; *result ends at start, at a cached object or at owned.
PdfStatus ResolveBorrowed(PDFObj* start, PDFObj* owned, PDFObj** result, PdfProc* proc) {
    PdfParseContext ctx{0, false};
    PDFObj* current = start;
    for (int hops = 0; current->type == PDF_REFERENCE; ++hops) {
        PDFObj ref;
        MakeEmpty(&ref);
        ref.type = PDF_REFERENCE;
        ref.value.ref = current->value.ref;
        FreePDFObj(owned, proc);
        *result = owned;
        if (hops == kPdfMaxReferenceChain) return kPdfStatusChainTooLong;
        PdfStatus status = BorrowObjByRefIn(&proc->res.xref, &ref, owned, &current, proc, &ctx);
        if (status != PDF_OK) {
            FreePDFObj(owned, proc);
            return status;
        }
    }
    *result = current;
    return PDF_OK;
}

}  // namespace

PdfStatus BorrowDictObj(PDFObj* dict, const char* key, PDFObj* owned, PDFObj** result,
                        PdfProc* proc) {
    MakeEmpty(owned);
    *result = owned;
    if (dict->type != PDF_DICTIONARY && dict->type != PDF_STREAM) return PDF_ERR_NOT_FOUND;
    if (!LockPDFObj(dict)) return PDF_ERR_LOCK;
    PDFDictEntryList* list = PDFObjDict(dict);
    PdfStatus status = PDF_ERR_NOT_FOUND;
    PDFDictEntry* entry = nullptr;
    if (dict->type == PDF_DICTIONARY && (!list || list->count == 0))
        status = PDF_ERR_DICT_EMPTY;
    else
        entry = FindEntry(list, key);
    UnlockPDFObj(dict);
    if (!entry) return status;
    return ResolveBorrowed(&entry->value, owned, result, proc);
}

PdfStatus GetDictEntry(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc) {
    MakeEmpty(out);
    if (dict->type != PDF_DICTIONARY && dict->type != PDF_STREAM) return PDF_ERR_NOT_FOUND;
    if (!LockPDFObj(dict)) return PDF_ERR_LOCK;
    PDFDictEntryList* list = PDFObjDict(dict);
    PdfStatus status = PDF_ERR_NOT_FOUND;
    if (dict->type == PDF_DICTIONARY && (!list || list->count == 0)) {
        status = PDF_ERR_DICT_EMPTY;
    } else if (PDFDictEntry* entry = FindEntry(list, key)) {
        status = CopyPDFObj(out, &entry->value, proc);
    }
    UnlockPDFObj(dict);
    if (status != PDF_OK) MakeEmpty(out);
    return status;
}

PdfStatus IsDictEntryPresent(PDFObj* dict, const char* key, PdfProc* /*proc*/) {
    if (dict->type != PDF_DICTIONARY) return PDF_ERR_DICT_EMPTY;
    if (!LockPDFObj(dict)) return PDF_ERR_LOCK;
    PdfStatus status = FindEntry(PDFObjDict(dict), key) ? PDF_OK : PDF_ERR_DICT_EMPTY;
    UnlockPDFObj(dict);
    return status;
}

PdfStatus GetDictObjIn(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc,
                       PdfParseContext* ctx) {
    PdfStatus status = GetDictEntry(dict, key, out, proc);
    if (status != PDF_OK) return status;
    return ResolveChain(out, proc, ctx);
}

PdfStatus GetDictObj(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc) {
    PdfParseContext ctx{0, false};
    return GetDictObjIn(dict, key, out, proc, &ctx);
}

PdfStatus GetInheritDictEntry(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc) {
    if (GetDictEntry(dict, key, out, proc) == PDF_OK) return PDF_OK;
    // Ancestors are searched where the document's cache holds them: a Pages
    // node with a long Kids array is not copied for every lookup.
    PDFObj node;
    MakeEmpty(&node);
    PDFObj* current = dict;
    for (int hops = 0; hops < kPdfMaxParentChain; ++hops) {
        PDFObj next;
        PDFObj* parent = nullptr;
        PdfStatus status = GetDictEntry(current, "Parent", &next, proc);
        if (status == PDF_OK) status = ResolveBorrowed(&next, &next, &parent, proc);
        FreePDFObj(&node, proc);
        if (status != PDF_OK) {
            FreePDFObj(&next, proc);
            return status;
        }
        MovePDFObj(&node, &next, proc);
        current = parent == &next ? &node : parent;
        if (GetDictEntry(current, key, out, proc) == PDF_OK) {
            FreePDFObj(&node, proc);
            return PDF_OK;
        }
    }
    FreePDFObj(&node, proc);
    return kPdfStatusChainTooLong;
}

PdfStatus GetInheritDictObj(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc) {
    PdfStatus status = GetInheritDictEntry(dict, key, out, proc);
    if (status != PDF_OK) return status;
    PdfParseContext ctx{0, false};
    return ResolveChain(out, proc, &ctx);
}
