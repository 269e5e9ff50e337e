// Resource lookup: a category (Font, ColorSpace, XObject, ...) of the resources
// in force, those of the innermost running form first, then those of the
// annotation whose appearance is read, then the page's.
//
// The way to a category is taken where the objects lie: the page, its
// Resources and the category dictionary are borrowed from the document's
// cache (or from the running form's or appearance's own copy), never copied,
// and a name is found in a large category through a key index kept for it.
// A page drawing thousands of images, or thousands of pages sharing one
// large Resources dictionary, pay the same for each name.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

enum { kMoveOn = 1 };

// An object found on the way, and the serial of what holds it (0: nothing
// lasting, no key index).
struct Borrowed {
    PDFObj* obj;
    uint32_t owner;
};

// What holds the object a resolution ended at: the cache, or the caller's
// own copy (no owner), or, when nothing was resolved, the container's owner.
uint32_t OwnerOf(const PDFObj* result, const PDFObj* start, uint32_t container_owner,
                 const PDFObj* owned, const PdfProc* proc) {
    if (result == start) return container_owner;
    if (result == owned) return 0;
    return PdfCachedObjSerial(result, proc);
}

// The value of an entry resolved through references, as GetDictObj gives it.
PdfStatus ResolveEntry(PDFDictEntry* entry, uint32_t owner, PDFObj* owned, Borrowed* out,
                       PdfProc* proc) {
    PDFObj* result = nullptr;
    PdfStatus status = PdfResolveBorrowed(&entry->value, owned, &result, proc);
    if (status != PDF_OK) return status;
    *out = Borrowed{result, OwnerOf(result, &entry->value, owner, owned, proc)};
    return PDF_OK;
}

// key of holder or of its nearest ancestor through Parent links, resolved,
// as GetInheritDictObj finds it. node and owned keep what had to be parsed.
PdfStatus BorrowInherited(Borrowed holder, const char* key, PDFObj* node, PDFObj* owned,
                          Borrowed* out, PdfProc* proc) {
    PdfStatus status = PDF_OK;
    Borrowed current = holder;
    PDFDictEntry* entry = PdfLookUpEntry(current.obj, key, 0, &status, proc);
    for (int hops = 0; !entry; ++hops) {
        if (hops == kPdfMaxParentChain) return kPdfStatusChainTooLong;
        PDFDictEntry* up = PdfLookUpEntry(current.obj, "Parent", 0, &status, proc);
        if (!up) return status;
        // A direct Parent is taken as a copy: it lies in the node that is
        // let go of below.
        PDFObj next{};
        PDFObj* parent = nullptr;
        status = up->value.type == PDF_REFERENCE
                     ? PdfResolveBorrowed(&up->value, &next, &parent, proc)
                     : CopyPDFObj(&next, &up->value, proc);
        if (up->value.type != PDF_REFERENCE) parent = &next;
        FreePDFObj(node, proc);
        if (status != PDF_OK) {
            FreePDFObj(&next, proc);
            return status;
        }
        MovePDFObj(node, &next, proc);
        current = parent == &next ? Borrowed{node, 0}
                                  : Borrowed{parent, PdfCachedObjSerial(parent, proc)};
        entry = PdfLookUpEntry(current.obj, key, 0, &status, proc);
    }
    return ResolveEntry(entry, current.owner, owned, out, proc);
}

// 0 with the category; kMoveOn when the resources lack it (*out empty); the
// lookup status when the holder has no Resources dictionary.
PdfStatus CategoryIn(Borrowed holder, const char* category, PdfResourceCategory* found,
                     PdfProc* proc) {
    Borrowed resources{};
    PdfStatus status =
        BorrowInherited(holder, "Resources", &found->held[0], &found->held[1], &resources, proc);
    if (status == PDF_OK && resources.obj->type != PDF_DICTIONARY) status = PDF_ERR_NOT_FOUND;
    if (status != PDF_OK) return status;
    PdfStatus lookup = PDF_OK;
    PDFDictEntry* entry = PdfLookUpEntry(resources.obj, category, resources.owner, &lookup, proc);
    Borrowed result{};
    if (!entry || ResolveEntry(entry, resources.owner, &found->held[2], &result, proc) != PDF_OK) {
        FreePDFObj(&found->held[2], proc);
        found->dict = &found->held[2];
        found->owner = 0;
        return kMoveOn;
    }
    found->dict = result.obj;
    found->owner = result.owner;
    return PDF_OK;
}

void FreeHeld(PdfResourceCategory* found, PdfProc* proc) {
    for (PDFObj& held : found->held) FreePDFObj(&held, proc);
    found->dict = &found->held[2];
    found->owner = 0;
}

}  // namespace

PdfStatus BorrowResourceCategory(const char* category, PdfResourceCategory* found, PdfProc* proc) {
    memset(found, 0, sizeof *found);
    found->dict = &found->held[2];
    PdfResources* res = &proc->res;
    if (proc->doc.f.shape.work.state_flags & PDF_STATE_IN_FORM) {
        for (int slot = PDF_FORM_SLOTS - 1; slot >= 0; --slot) {
            if (!res->form_slots[slot]) continue;
            auto* form = reinterpret_cast<PDFObj*>(res->form_slots[slot]);
            if (CategoryIn(Borrowed{form, res->form_serials[slot]}, category, found, proc) ==
                PDF_OK)
                return PDF_OK;
            FreeHeld(found, proc);
            break;
        }
    }
    // Inside an annotation's appearance its resources come next.
    PdfAnnotState* annot = &res->annot;
    uint32_t number = proc->doc.f.annotation;
    if (number != 0 && number == annot->loaded && annot->appearance.type == PDF_STREAM) {
        if (CategoryIn(Borrowed{&annot->appearance, annot->serial}, category, found, proc) ==
            PDF_OK)
            return PDF_OK;
        FreeHeld(found, proc);
    }
    PDFObj* page = nullptr;
    PdfStatus status = BorrowPageObj(PdfCurrentSection(proc), &found->page, &page, proc);
    if (status == PDF_OK) {
        const uint32_t owner = page == &found->page ? 0 : PdfCachedObjSerial(page, proc);
        status = CategoryIn(Borrowed{page, owner}, category, found, proc);
    }
    if (status == kMoveOn) return PDF_OK;
    if (status != PDF_OK) FreeHeld(found, proc);
    return status;
}

PdfStatus GetResourceEntry(PdfResourceCategory* found, const char* name, PDFObj* out,
                           PdfProc* proc) {
    memset(out, 0, sizeof *out);
    PdfStatus status = PDF_OK;
    PDFDictEntry* entry = PdfLookUpEntry(found->dict, name, found->owner, &status, proc);
    if (!entry) return status;
    PDFObj* result = nullptr;
    status = PdfResolveBorrowed(&entry->value, out, &result, proc);
    if (status != PDF_OK || result == out) return status;
    return CopyPDFObj(out, result, proc);
}

bool GetResourceEntryKey(PdfResourceCategory* found, const char* name, uint32_t key[2],
                         PdfProc* proc) {
    key[0] = key[1] = 0;
    PdfStatus status = PDF_OK;
    const PDFDictEntry* entry = PdfLookUpEntry(found->dict, name, found->owner, &status, proc);
    if (!entry || entry->value.type != PDF_REFERENCE) return false;
    key[0] = entry->value.value.ref.number;
    key[1] = entry->value.value.ref.generation;
    return true;
}

void ReleaseResourceCategory(PdfResourceCategory* found, PdfProc* proc) {
    FreeHeld(found, proc);
    FreePDFObj(&found->page, proc);
}

PdfStatus GetObjFromResources(const char* category, PDFObj* out, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    PdfResourceCategory found;
    PdfStatus status = BorrowResourceCategory(category, &found, proc);
    if (status == PDF_OK && found.dict->type != PDF_NONE)
        status = CopyPDFObj(out, found.dict, proc);
    ReleaseResourceCategory(&found, proc);
    return status;
}
