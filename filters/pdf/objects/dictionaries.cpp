// Dictionary lookups: plain, with references resolved, and inherited through
// Parent links. Results are deep copies the caller owns.
#include <string.h>

#include <cmath>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

// Smallest dictionary worth a key index.
constexpr uint32_t kIndexedEntries = 16;

// A key and what an entry must show to be its match.
struct WantedKey {
    // Builds the same tags that AddElementToPDFDictEntryList stores: the length capped at 255 and
    // the last byte. "Parent" gives 6 and 't'. The two computations must stay in step, or keys
    // that are present are no longer found.
    explicit WantedKey(const char* text) : text(text), length(strlen(text)) {
        tag_length = length < 255 ? static_cast<uint8_t>(length) : 255;
        last = length ? static_cast<uint8_t>(text[length - 1]) : 0;
    }
    bool Matches(PDFDictEntry* entry) const {
        // The two tags turn away most entries without touching the key text.
        if (entry->key_length != tag_length || entry->key_last != last) return false;
        // Chooses the key's storage directly instead of using entry->key, which can still point at
        // an inline key's former place after the block has moved.
        const char* key = entry->key_on_heap ? entry->heap_key : entry->inline_key;
        if (!key) return false;
        // Below 255 the tag is the exact length, so comparing that many bytes is enough. A tag of
        // 255 means 255 or longer, and only strcmp can tell such keys apart.
        return length < 255 ? memcmp(key, text, length) == 0 : strcmp(key, text) == 0;
    }
    const char* text;
    size_t length;
    uint8_t tag_length;
    uint8_t last;
};

PDFDictEntry* ScanEntries(PDFDictEntryList* list, const WantedKey& key) {
    auto* entries = static_cast<PDFDictEntry*>(list->block);
    for (uint32_t i = 0; i < list->count; ++i)
        if (key.Matches(&entries[i])) return &entries[i];
    return nullptr;
}

uint32_t KeyHash(PDFDictEntry* entry) {
    const char* key = PDFDictEntryKey(entry);
    return PdfHashBytes(key, strlen(key));
}

// The key index of list as held by owner, built when there is none.
PdfKeyIndex* KeyIndexOf(PDFDictEntryList* list, uint32_t owner, PdfProc* proc) {
    // A fixed set of slots serves as a cache: a miss rebuilds the slot with the smallest last_use.
    PdfKeyIndexes* indexes = &proc->res.key_indexes;
    PdfKeyIndex* oldest = &indexes->slots[0];
    for (PdfKeyIndex& slot : indexes->slots) {
        // The address alone does not identify a dictionary, since a freed list's memory can be
        // used again, so the owner must agree too. A different count means entries came or went
        // since the index was built.
        if (slot.list == list && slot.owner == owner && slot.index.count == list->count) {
            slot.last_use = ++indexes->clock;
            return &slot;
        }
        if (slot.last_use < oldest->last_use) oldest = &slot;
    }
    PdfHashIndexFree(&oldest->index, proc);
    // The slot stops naming a list before it is refilled, so a build that fails halfway cannot be
    // matched by a later lookup.
    oldest->list = nullptr;
    auto* entries = static_cast<PDFDictEntry*>(list->block);
    for (uint32_t i = 0; i < list->count; ++i) {
        // Pushing in list order makes position i in the index stand for entry i, and lets a search
        // meet duplicate keys in the order a scan would.
        if (!PdfHashIndexPush(&oldest->index, KeyHash(&entries[i]), proc)) {
            PdfHashIndexFree(&oldest->index, proc);
            return nullptr;
        }
    }
    oldest->list = list;
    oldest->owner = owner;
    oldest->last_use = ++indexes->clock;
    return oldest;
}

// The first entry with this key, or null. The object stays locked while the
// caller uses the entry. owner (0: none) is the serial of what holds the
// dictionary; a large dictionary with an owner is searched through its key
// index.
PDFDictEntry* FindEntry(PDFDictEntryList* list, const char* text, uint32_t owner = 0,
                        PdfProc* proc = nullptr) {
    if (!list || !list->block) return nullptr;
    const WantedKey key(text);
    PdfKeyIndex* index =
        owner != 0 && list->count >= kIndexedEntries ? KeyIndexOf(list, owner, proc) : nullptr;
    // A null index also covers one that could not be built for lack of memory; the scan gives the
    // same answer, only slower.
    if (!index) return ScanEntries(list, key);
    auto* entries = static_cast<PDFDictEntry*>(list->block);
    const uint32_t hash = PdfHashBytes(key.text, key.length);
    uint32_t cursor = 0;
    // An equal hash may belong to another key, so each candidate is still compared in full.
    for (uint32_t i; (i = PdfHashIndexNext(&index->index, hash, &cursor)) != PDF_HASH_END;)
        if (key.Matches(&entries[i])) return &entries[i];
    return nullptr;
}

void MakeEmpty(PDFObj* out) {
    memset(out, 0, sizeof *out);
}

// Replaces a reference in out by the object it names, as long as the result
// is a reference again, up to a bounded chain.
PdfStatus ResolveChain(PDFObj* out, PdfProc* proc, PdfParseContext* ctx) {
    // At most kPdfMaxReferenceChain references are followed; if the last one yields yet another
    // reference, the chain is refused. This also ends references that form a circle.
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

}  // namespace

// Resolves without copying where it can: result is start itself when that is no reference, and
// otherwise whatever BorrowObjByRefIn supplies, which may be owned. The caller frees owned, never
// result. On failure result points to owned.
PdfStatus PdfResolveBorrowed(PDFObj* start, PDFObj* owned, PDFObj** result, PdfProc* proc) {
    PdfParseContext ctx{0, false};
    PDFObj* current = start;
    for (int hops = 0; current->type == PDF_REFERENCE; ++hops) {
        PDFObj ref;
        MakeEmpty(&ref);
        ref.type = PDF_REFERENCE;
        // The reference is copied out before owned is freed, because current may lie in owned:
        // GetInheritDictEntry passes one object as both start and owned.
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

// Returns the entry in place, not a copy. It points into the list's block, so it must not be used
// after the dictionary has grown or been freed.
PDFDictEntry* PdfLookUpEntry(PDFObj* dict, const char* key, uint32_t owner, PdfStatus* status,
                             PdfProc* proc) {
    *status = PDF_ERR_NOT_FOUND;
    if (dict->type != PDF_DICTIONARY && dict->type != PDF_STREAM) return nullptr;
    if (!LockPDFObj(dict)) {
        *status = PDF_ERR_LOCK;
        return nullptr;
    }
    PDFDictEntryList* list = PDFObjDict(dict);
    PDFDictEntry* entry = nullptr;
    // Only a plain dictionary reports being empty; a stream whose dictionary has no entries
    // reports PDF_ERR_NOT_FOUND like any absent key.
    if (dict->type == PDF_DICTIONARY && (!list || list->count == 0))
        *status = PDF_ERR_DICT_EMPTY;
    else
        entry = FindEntry(list, key, owner, proc);
    UnlockPDFObj(dict);
    if (entry) *status = PDF_OK;
    return entry;
}

PdfStatus BorrowDictObj(PDFObj* dict, const char* key, PDFObj* owned, PDFObj** result,
                        PdfProc* proc) {
    // Emptied first, so the caller can free owned and look at result even when the key is absent.
    MakeEmpty(owned);
    *result = owned;
    PdfStatus status = PDF_OK;
    PDFDictEntry* entry = PdfLookUpEntry(dict, key, 0, &status, proc);
    if (!entry) return status;
    return PdfResolveBorrowed(&entry->value, owned, result, proc);
}

PdfStatus GetDictEntry(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc) {
    MakeEmpty(out);
    PdfStatus status = PDF_OK;
    if (PDFDictEntry* entry = PdfLookUpEntry(dict, key, 0, &status, proc))
        status = CopyPDFObj(out, &entry->value, proc);
    // On failure out is an empty object, with no part of a copy left in it.
    if (status != PDF_OK) MakeEmpty(out);
    return status;
}

// Stricter than PdfLookUpEntry: a stream is refused, and an absent key gives PDF_ERR_DICT_EMPTY,
// not PDF_ERR_NOT_FOUND. References are not followed, so an entry counts as present whatever it
// refers to.
PdfStatus IsDictEntryPresent(PDFObj* dict, const char* key, PdfProc* /*proc*/) {
    if (dict->type != PDF_DICTIONARY) return PDF_ERR_DICT_EMPTY;
    if (!LockPDFObj(dict)) return PDF_ERR_LOCK;
    PdfStatus status = FindEntry(PDFObjDict(dict), key) ? PDF_OK : PDF_ERR_DICT_EMPTY;
    UnlockPDFObj(dict);
    return status;
}

// Takes the caller's parse context, so that a lookup made during parsing carries on with it;
// GetDictObj starts a fresh one.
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

// Leaves out untouched when it returns false, so a caller can store a default there first. NaN and
// infinities are refused along with values that are not numbers.
bool GetDictNumber(PDFObj* dict, const char* key, double* out, PdfProc* proc) {
    PDFObj v;
    if (GetDictObj(dict, key, &v, proc) != PDF_OK) return false;
    const bool ok =
        (v.type == PDF_INTEGER || v.type == PDF_REAL) && std::isfinite(PDFObjNumber(&v));
    if (ok) *out = PDFObjNumber(&v);
    FreePDFObj(&v, proc);
    return ok;
}

// The dictionary's own entry wins, then the nearest ancestor's. Where an ancestor lacks a Parent,
// the status of that failed lookup is returned. The hop limit ends Parent links that run in a
// circle.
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
        if (status == PDF_OK) status = PdfResolveBorrowed(&next, &next, &parent, proc);
        // Freed only now: current may be node, and Parent had to be copied out of it first.
        FreePDFObj(&node, proc);
        if (status != PDF_OK) {
            FreePDFObj(&next, proc);
            return status;
        }
        MovePDFObj(&node, &next, proc);
        // If the parent ended up in next, it has just moved into node and must be used from there;
        // otherwise it is held elsewhere and is used in place.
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
    // The search ends at the first entry with the key, even if it is a reference; an object that
    // then cannot be fetched does not send the search further up.
    PdfStatus status = GetInheritDictEntry(dict, key, out, proc);
    if (status != PDF_OK) return status;
    PdfParseContext ctx{0, false};
    return ResolveChain(out, proc, &ctx);
}
