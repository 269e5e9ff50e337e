// Growable lists of fixed-size elements, and the object and dictionary-entry
// lists built on them. The block is authoritative; the data pointer is valid
// only while the list is locked.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/host_calls.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

// Grows the block to capacity n of z-byte elements, zeroing the new space.
// On failure the list is left exactly as it was.
bool Grow(List* list, uint16_t z, uint32_t n, PdfProc* proc) {
    void* block = PdfGrowBlock(list->block, static_cast<size_t>(list->capacity) * z,
                               static_cast<size_t>(z) * n, proc);
    if (!block) return false;
    // The first allocation fixes the element size for as long as the list keeps a block.
    if (list->capacity == 0) {
        list->element_size = z;
        list->count = 0;
    } else {
        // The block may have moved, so a lock taken before no longer vouches for pointers into it.
        list->lock = 0;
    }
    list->capacity = n;
    list->block = block;
    list->data = block;
    return true;
}

// Memory ran out while growing: the list becomes empty and the host hears of
// it. The host may not return from the report, so the list is made
// consistent first.
PdfStatus GrowthFailed(List* list, PdfProc* proc) {
    // Frees the block without looking at its elements, so it suits only elements that own nothing;
    // the others go through the destroyer in MakeRoom.
    if (list->block) PdfFree(proc, list->block);
    memset(list, 0, sizeof *list);
    HostReportFatal(proc, PDF_ERR_LIST_MEMORY);
    return PDF_ERR_LIST_MEMORY;
}

// Makes room for one more element of size z (the list's own size, or a
// list with nothing allocated). Deep lists pass a destroyer so
// that what their elements own is released when the list has to be emptied.
PdfStatus MakeRoom(List* list, uint16_t z, PdfProc* proc, void (*destroy)(List*, PdfProc*)) {
    // The 1ull widens the sum: with a count of 0xFFFFFFFF, 32-bit arithmetic would wrap to 0 and a
    // full list would seem to have room.
    if (list->capacity >= list->count + 1ull) return PDF_OK;
    const uint32_t capacity = PdfNextCapacity(list->capacity);
    // A next capacity of 0 means the list cannot grow further and is treated like memory running
    // out.
    if (capacity != 0 && Grow(list, z, capacity, proc)) return PDF_OK;
    if (destroy) {
        destroy(list, proc);
        HostReportFatal(proc, PDF_ERR_LIST_MEMORY);
        return PDF_ERR_LIST_MEMORY;
    }
    return GrowthFailed(list, proc);
}

uint8_t* Slot(List* list, uint32_t index) {
    // The index may equal count once MakeRoom has succeeded: that is the slot the next element
    // goes into. Widening before the multiplication keeps large offsets from wrapping at 32 bits.
    return static_cast<uint8_t*>(list->block) + static_cast<size_t>(index) * list->element_size;
}

}  // namespace

// Returns null on failure with the old block still allocated and unchanged, which lets the callers
// keep or release what it holds.
void* PdfGrowBlock(void* block, size_t old_bytes, size_t new_bytes, PdfProc* proc) {
    if (old_bytes == 0) {
        void* fresh = PdfCalloc(proc, new_bytes);
        if (fresh && block) PdfFree(proc, block);
        return fresh;
    }
    void* grown = PdfRealloc(proc, block, new_bytes);
    // Realloc leaves the added bytes undefined, so they are cleared here: growing from 160 to 320
    // bytes zeroes bytes 160 to 319.
    if (grown && new_bytes > old_bytes)
        memset(static_cast<uint8_t*>(grown) + old_bytes, 0, new_bytes - old_bytes);
    return grown;
}

void PdfDestroyDictEntryList(PDFDictEntryList* list, PdfProc* proc) {
    auto* entries = static_cast<PDFDictEntry*>(list->block);
    // What the entries own goes first, since the block that leads to it is freed next.
    for (uint32_t i = 0; entries && i < list->count; ++i) DestroyPDFDictEntry(&entries[i], proc);
    DestroyList(list, proc);
}

void InitList(List* list, PdfProc* /*proc*/) {
    memset(list, 0, sizeof *list);
}

// Reserves room; it never raises count. A capacity below count cuts the list: 10 elements with
// capacity 4 leave count at 4 and the block as it was, and nothing the cut elements own is
// released. A capacity of 0 changes nothing.
PdfStatus SetListSize(List* list, uint16_t element_size, uint32_t capacity, PdfProc* proc) {
    if (capacity == 0) return PDF_OK;
    if (capacity < list->count) list->count = capacity;
    if (list->capacity != 0 && list->capacity >= capacity) return PDF_OK;
    if (element_size == 0) return PDF_OK;
    // Growing with another element size would leave the block shorter than
    // capacity x the list's own element size.
    if (list->capacity != 0 && list->element_size != element_size) return PDF_ERR_STRUCTURE;
    if (Grow(list, element_size, capacity, proc)) return PDF_OK;
    return GrowthFailed(list, proc);
}

// Copies the element byte for byte, so pointers in it are shared with the caller's copy. The
// element must not lie in this list's own block, which growing can move. If growing fails, the
// elements already held are lost too.
PdfStatus AddElementToList(List* list, const void* element, uint16_t element_size, PdfProc* proc) {
    if (element_size == 0) return PDF_OK;
    if (list->capacity != 0 && list->element_size != element_size) return PDF_ERR_STRUCTURE;
    PdfStatus status = MakeRoom(list, element_size, proc, nullptr);
    if (status != PDF_OK) return status;
    memcpy(Slot(list, list->count), element, element_size);
    ++list->count;
    return PDF_OK;
}

void SetListElement(List* list, const void* element, uint32_t index, uint16_t element_size,
                    PdfProc* /*proc*/) {
    // The bound is capacity, not count: a slot past count can be written, but count does not rise
    // and the next added element overwrites it.
    if (element_size != list->element_size || index >= list->capacity || !list->block) return;
    memcpy(Slot(list, index), element, element_size);
}

PdfStatus AddElementToPDFObjList(PDFObjList* list, const PDFObj* obj, PdfProc* proc) {
    constexpr uint16_t z = sizeof(PDFObj);
    if (list->capacity != 0 && list->element_size != z) return PDF_ERR_STRUCTURE;
    PDFObj copy;
    // Copying before making room lets obj be an element of this same list, and a failed copy
    // leaves the list as it was.
    PdfStatus status = CopyPDFObj(&copy, obj, proc);
    if (status != PDF_OK) return status;
    status = MakeRoom(list, z, proc, DestroyPDFObjList);
    if (status != PDF_OK) {
        // The copy never reached the list, so the destroyer that emptied the list did not release
        // it.
        FreePDFObj(&copy, proc);
        return status;
    }
    // The bytes carry ownership into the list, so the local copy must not be freed after this.
    memcpy(Slot(list, list->count), &copy, z);
    ++list->count;
    return PDF_OK;
}

PdfStatus AddElementToPDFDictEntryList(PDFDictEntryList* list, const char* key, const PDFObj* value,
                                       PdfProc* proc) {
    constexpr uint16_t z = sizeof(PDFDictEntry);
    if (list->capacity != 0 && list->element_size != z) return PDF_ERR_STRUCTURE;
    PDFDictEntry entry;
    memset(&entry, 0, sizeof entry);
    size_t size = strlen(key) + 1;
    // These tags let a lookup reject most entries early. For "Kids" size is 5, key_length 4 and
    // key_last 's'; an empty key gets 0 for both.
    entry.key_length = size - 1 < 255 ? static_cast<uint8_t>(size - 1) : 255;
    entry.key_last = size > 1 ? static_cast<uint8_t>(key[size - 2]) : 0;
    // Size includes the terminator, so a key is stored inline only if it fits in PDF_INLINE_SIZE
    // bytes together with its zero.
    if (size < PDF_INLINE_SIZE + 1) {
        memcpy(entry.inline_key, key, size);
    } else {
        entry.heap_key = static_cast<char*>(PdfAlloc(proc, size));
        if (!entry.heap_key) {
            HostReportFatal(proc, PDF_ERR_LIST_MEMORY);
            HostReportFatal(proc, PDF_ERR_LOCK);
            return PDF_ERR_LIST_MEMORY;
        }
        memcpy(entry.heap_key, key, size);
        // Set only once the key is allocated, so DestroyPDFDictEntry knows which keys to free.
        entry.key_on_heap = 1;
    }
    PdfStatus status = CopyPDFObj(&entry.value, value, proc);
    if (status == PDF_OK) status = MakeRoom(list, z, proc, PdfDestroyDictEntryList);
    if (status != PDF_OK) {
        DestroyPDFDictEntry(&entry, proc);
        return status;
    }
    auto* slot = reinterpret_cast<PDFDictEntry*>(Slot(list, list->count));
    memcpy(slot, &entry, z);
    // An inline key must be addressed inside the slot, not inside the local entry, which is gone
    // after the return.
    PDFDictEntryKey(slot);
    ++list->count;
    return PDF_OK;
}

// A shallow copy: pointers inside the elements end up in both lists, so lists of objects or
// dictionary entries need the deep versions below. Dest is overwritten without being freed and
// must own nothing.
PdfStatus CopyList(List* dest, const List* src, PdfProc* proc) {
    memset(dest, 0, sizeof *dest);
    if (!src->block || src->count == 0 || src->element_size == 0) return PDF_OK;
    PdfStatus status = SetListSize(dest, src->element_size, src->count, proc);
    if (status != PDF_OK) return status;
    memcpy(dest->block, src->block, static_cast<size_t>(src->count) * src->element_size);
    dest->count = src->count;
    return PDF_OK;
}

// Dest must be initialised beforehand: an empty source returns without touching it.
PdfStatus CopyPDFObjList(PDFObjList* dest, PDFObjList* src, PdfProc* proc) {
    if (!src->block || src->count == 0) return PDF_OK;
    memset(dest, 0, sizeof *dest);
    // Reserving the full count up front keeps the additions below from having to grow the block.
    PdfStatus status = SetListSize(dest, src->element_size, src->count, proc);
    if (status != PDF_OK) return status;
    auto* elements = static_cast<PDFObj*>(src->block);
    for (uint32_t i = 0; i < src->count; ++i) {
        status = AddElementToPDFObjList(dest, &elements[i], proc);
        if (status != PDF_OK) {
            DestroyPDFObjList(dest, proc);
            return status;
        }
    }
    return PDF_OK;
}

PdfStatus CopyPDFDictEntryList(PDFDictEntryList* dest, PDFDictEntryList* src, PdfProc* proc) {
    memset(dest, 0, sizeof *dest);
    if (src->element_size == 0 || src->count == 0 || !src->block) return PDF_OK;
    PdfStatus status = SetListSize(dest, src->element_size, src->count, proc);
    if (status != PDF_OK) return status;
    auto* entries = static_cast<PDFDictEntry*>(src->block);
    for (uint32_t i = 0; i < src->count; ++i) {
        // Adding each entry anew gives dest its own heap keys and values, so either list can be
        // destroyed without the other.
        status = AddElementToPDFDictEntryList(dest, PDFDictEntryKey(&entries[i]), &entries[i].value,
                                              proc);
        if (status != PDF_OK) {
            PdfDestroyDictEntryList(dest, proc);
            return status;
        }
    }
    return PDF_OK;
}

void CleanupList(List* list) {
    if (list->block)
        memset(list->block, 0, static_cast<size_t>(list->capacity) * list->element_size);
}

int LockList(List* list) {
    return LockBlockContainer(list);
}

void UnLockList(List* list) {
    list->lock = 0;
}

void DestroyList(List* list, PdfProc* proc) {
    if (list->block) PdfFree(proc, list->block);
    // With the block pointer cleared, destroying the same list again does nothing.
    memset(list, 0, sizeof *list);
}

void DestroyPDFObjList(PDFObjList* list, PdfProc* proc) {
    auto* elements = static_cast<PDFObj*>(list->block);
    for (uint32_t i = 0; elements && i < list->count; ++i) FreePDFObj(&elements[i], proc);
    DestroyList(list, proc);
}

void DestroyPDFDictEntry(PDFDictEntry* entry, PdfProc* proc) {
    FreePDFObj(&entry->value, proc);
    if (entry->key_on_heap && entry->heap_key) PdfFree(proc, entry->heap_key);
    // Clearing the pointer and the flag keeps a second call from freeing the key twice.
    entry->heap_key = nullptr;
    entry->key_on_heap = 0;
    entry->key = nullptr;
}

const char* PDFDictEntryKey(PDFDictEntry* entry) {
    // Worked out on every call, because an inline key moves with its entry whenever the list's
    // block is reallocated. The pointer returned is good only until then.
    entry->key = entry->key_on_heap ? entry->heap_key : entry->inline_key;
    return entry->key;
}
