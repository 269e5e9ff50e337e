// The document's cache of parsed objects. Resolving a reference parses the
// object from the file; once the document is open the file does not change,
// so the parsed object is kept and later resolutions copy it instead of
// parsing it again. The cache is bounded in slots and in bytes, evicts the
// least recently used object, and lives in the document's heap, so closing
// the document frees it with everything else.
//
// Only resolutions made outside any other parse are cached: a parse nested
// in another (an indirect stream Length) runs under that parse's nesting
// bound, which a cached result would not honour.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

// Bytes of parsed objects one document keeps at most; far more than a page's
// objects, and enough for a Pages node listing some hundred thousand pages.
constexpr uint64_t kCacheBudget = 64u * 1024 * 1024;

// Heap bytes an object holds beyond its own record.
uint64_t PayloadBytes(const PDFObj* obj) {
    switch (obj->type) {
        case PDF_STRING:
        case PDF_NAME:
        case PDF_KEYWORD:
            return obj->block ? PDFObjLength(obj) : 0;
        case PDF_ARRAY: {
            const auto* list = static_cast<const List*>(obj->block);
            if (!list) return 0;
            uint64_t bytes = sizeof(List) + uint64_t{list->capacity} * list->element_size;
            const auto* elements = static_cast<const PDFObj*>(list->block);
            for (uint32_t i = 0; elements && i < list->count; ++i)
                bytes += PayloadBytes(&elements[i]);
            return bytes;
        }
        case PDF_DICTIONARY:
        case PDF_STREAM: {
            const auto* list = static_cast<const List*>(obj->block);
            if (!list) return 0;
            uint64_t bytes = sizeof(PDFStreamBlock) + uint64_t{list->capacity} * list->element_size;
            const auto* entries = static_cast<const PDFDictEntry*>(list->block);
            for (uint32_t i = 0; entries && i < list->count; ++i) {
                if (entries[i].key_on_heap && entries[i].heap_key)
                    bytes += strlen(entries[i].heap_key) + 1;
                bytes += PayloadBytes(&entries[i].value);
            }
            return bytes;
        }
        default:
            return 0;
    }
}

// The budget, kept well inside a heap limit set for the document.
uint64_t Budget(const PdfProc* proc) {
    const uint64_t limit = proc->res.heap.limit;
    return limit != 0 && limit / 4 < kCacheBudget ? limit / 4 : kCacheBudget;
}

void ClearSlot(PdfCacheSlot* slot, PdfProc* proc) {
    PdfObjCache* cache = &proc->res.obj_cache;
    cache->bytes -= slot->bytes;
    FreePDFObj(&slot->obj, proc);
    memset(slot, 0, sizeof *slot);
}

// The least recently used slot among those in use, or null.
PdfCacheSlot* OldestSlot(PdfObjCache* cache) {
    PdfCacheSlot* oldest = nullptr;
    for (uint32_t i = 0; i < PDF_CACHE_SLOTS; ++i) {
        PdfCacheSlot* slot = &cache->slots[i];
        if (slot->used && (!oldest || slot->last_use < oldest->last_use)) oldest = slot;
    }
    return oldest;
}

}  // namespace

uint32_t PdfNewOwnerSerial(PdfProc* proc) {
    uint32_t* serial = &proc->res.obj_cache.serial;
    if (++*serial == 0) ++*serial;
    return *serial;
}

uint32_t PdfCachedObjSerial(const PDFObj* obj, const PdfProc* proc) {
    const PdfCacheSlot* slots = proc->res.obj_cache.slots;
    if (!slots || !obj) return 0;
    const auto at = reinterpret_cast<uintptr_t>(obj);
    const auto first = reinterpret_cast<uintptr_t>(slots);
    if (at < first || at >= first + PDF_CACHE_SLOTS * sizeof(PdfCacheSlot)) return 0;
    const PdfCacheSlot* slot = &slots[(at - first) / sizeof(PdfCacheSlot)];
    return slot->used && &slot->obj == obj ? slot->serial : 0;
}

void EnableObjCache(PdfProc* proc) {
    proc->res.obj_cache.enabled = 1;
}

bool ObjCacheUsable(const List* xref, const PdfProc* proc, const PdfParseContext* ctx) {
    return proc->res.obj_cache.enabled && xref == &proc->res.xref && ctx->depth == 0 &&
           !ctx->depth_exceeded;
}

PdfCacheSlot* FindCachedObj(uint32_t number, uint32_t generation, PdfProc* proc) {
    PdfObjCache* cache = &proc->res.obj_cache;
    if (!cache->slots) return nullptr;
    for (uint32_t i = 0; i < PDF_CACHE_SLOTS; ++i) {
        PdfCacheSlot* slot = &cache->slots[i];
        if (slot->used && slot->number == number && slot->generation == generation) {
            slot->last_use = ++cache->clock;
            return slot;
        }
    }
    return nullptr;
}

PdfCacheSlot* StoreCachedObj(uint32_t number, uint32_t generation, PDFObj* obj, bool depth_exceeded,
                             PdfProc* proc) {
    PdfObjCache* cache = &proc->res.obj_cache;
    const uint64_t bytes = sizeof(PDFObj) + PayloadBytes(obj);
    const uint64_t budget = Budget(proc);
    if (bytes > budget) return nullptr;
    if (!cache->slots) {
        cache->slots =
            static_cast<PdfCacheSlot*>(PdfCalloc(proc, PDF_CACHE_SLOTS * sizeof(PdfCacheSlot)));
        if (!cache->slots) return nullptr;
    }
    // Room in bytes first, then a free slot.
    while (cache->bytes + bytes > budget) {
        PdfCacheSlot* oldest = OldestSlot(cache);
        if (!oldest) break;
        ClearSlot(oldest, proc);
    }
    PdfCacheSlot* slot = nullptr;
    for (uint32_t i = 0; i < PDF_CACHE_SLOTS && !slot; ++i)
        if (!cache->slots[i].used) slot = &cache->slots[i];
    if (!slot) {
        slot = OldestSlot(cache);
        ClearSlot(slot, proc);
    }
    MovePDFObj(&slot->obj, obj, proc);
    UnlockPDFObj(&slot->obj);
    slot->number = number;
    slot->generation = generation;
    slot->bytes = bytes;
    slot->used = 1;
    slot->serial = PdfNewOwnerSerial(proc);
    slot->depth_exceeded = depth_exceeded ? 1 : 0;
    slot->last_use = ++cache->clock;
    cache->bytes += bytes;
    return slot;
}
