// Private to the object layer: the parse context that bounds recursion
// through nested containers and through stream Lengths given by reference.
#ifndef FILTERS_PDF_OBJECTS_OBJECTS_INTERNAL_H
#define FILTERS_PDF_OBJECTS_OBJECTS_INTERNAL_H

#include <string.h>

#include "filters/pdf/objects/objects.h"

// Deepest nesting of arrays, dictionaries and Length resolutions in one parse.
constexpr int kPdfMaxObjectDepth = 64;
// Longest chain of references resolved by one lookup (a reference to a
// reference to ...).
constexpr int kPdfMaxReferenceChain = 32;
// Longest Parent chain an inherited lookup climbs.
constexpr int kPdfMaxParentChain = 64;

// Status when a structure is nested too deeply.
constexpr PdfStatus kPdfStatusTooDeep = PDF_ERR_MALFORMED;
// Status when a reference or Parent chain is too long (a cycle, usually).
constexpr PdfStatus kPdfStatusChainTooLong = PDF_ERR_STRUCTURE;

struct PdfParseContext {
    int depth;
    bool depth_exceeded;  // set once the bound was hit anywhere below
};

PdfStatus ParsePDFObjIn(PDFObj* obj, InputStream* stream, PdfProc* proc, PdfParseContext* ctx);
PdfStatus GetObjByRefIn(List* xref, const PDFObj* ref, PDFObj* out, PdfProc* proc,
                        PdfParseContext* ctx);
PdfStatus GetDictObjIn(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc,
                       PdfParseContext* ctx);
PdfStatus GetStreamLengthIn(PDFObj* stream, int32_t* length, PdfProc* proc, PdfParseContext* ctx);

// Resolves a reference as GetObjByRefIn does, without copying an object the
// document's cache holds: *result points at the cached object, or at owned
// when the object could not be kept (owned then holds it and the caller
// frees it). A cached object stays valid until the next resolution.
PdfStatus BorrowObjByRefIn(List* xref, const PDFObj* ref, PDFObj* owned, PDFObj** result,
                           PdfProc* proc, PdfParseContext* ctx);
// Looks up key in dict as GetDictObjIn does, without copying: *result points
// into dict, at a cached object, or at owned (freed by the caller). Valid
// until the next resolution.
PdfStatus BorrowDictObj(PDFObj* dict, const char* key, PDFObj* owned, PDFObj** result,
                        PdfProc* proc);

// The dictionary of page index as GetPageObj finds it, borrowed as
// BorrowObjByRefIn does.
PdfStatus BorrowPageObj(uint32_t index, PDFObj* owned, PDFObj** result, PdfProc* proc);
// The value of key in that dictionary, borrowed as BorrowDictObj does; the
// caller frees page_owned and owned.
PdfStatus BorrowPageEntry(uint32_t index, const char* key, PDFObj* page_owned, PDFObj* owned,
                          PDFObj** result, PdfProc* proc);

// Follows start through references as GetDictObj does, borrowing the
// objects the cache holds. start is owned, or points at an object that stays
// valid; *result ends at start, at a cached object or at owned.
PdfStatus PdfResolveBorrowed(PDFObj* start, PDFObj* owned, PDFObj** result, PdfProc* proc);
// The entry GetDictEntry would copy, in place (null with GetDictEntry's
// status when there is none). owner is the serial of what holds dict
// (PdfNewOwnerSerial), 0 when nothing does: a large dictionary with an owner
// is searched through a key index kept for it.
PDFDictEntry* PdfLookUpEntry(PDFObj* dict, const char* key, uint32_t owner, PdfStatus* status,
                             PdfProc* proc);

// ---- The document's cache of parsed objects (object_cache.cpp) ----------
// The serial of the cached object obj, or 0 when obj is not one.
uint32_t PdfCachedObjSerial(const PDFObj* obj, const PdfProc* proc);
// True when a resolution with this table and context may use the cache.
bool ObjCacheUsable(const List* xref, const PdfProc* proc, const PdfParseContext* ctx);
// The cached object number/generation, or null.
PdfCacheSlot* FindCachedObj(uint32_t number, uint32_t generation, PdfProc* proc);
// Moves obj into the cache and returns its slot; null (obj untouched) when
// it does not fit the budget or memory runs out.
PdfCacheSlot* StoreCachedObj(uint32_t number, uint32_t generation, PDFObj* obj, bool depth_exceeded,
                             PdfProc* proc);

// True when the bytes already in the window show that the next two tokens
// are not "g R" (an integer, then the keyword R); false when they may be, or
// when the window ends before that is certain.
bool PdfSurelyNoGenerationAndR(const InputStream* stream);
// True when the bytes already in the window show that the next token is not
// the keyword "stream".
bool PdfSurelyNoStreamKeyword(const InputStream* stream);

// Positioned reads (modern_io.cpp). Up to count bytes at offset of file; the
// number read, -1 when the offset cannot be reached. A short read near the
// end is not an error.
int32_t PdfReadAt(VwIo* file, uint64_t offset, uint8_t* buffer, uint32_t count);
// File size through seek and tell; 0 if unknown.
uint32_t PdfFileSize(VwIo* file);
// Highest object count a table of this file may have: the file size (an
// object needs bytes of its own), at least 1024, at most the PDF limit.
uint32_t PdfTableBound(VwIo* file);

// True when the object is the keyword with this text.
// The length field (characters + 1) settles most comparisons in line.
inline bool PdfIsKeyword(PDFObj* obj, const char* text) {
    if (obj->type != PDF_KEYWORD) return false;
    const size_t n = strlen(text);
    if (obj->length != n + 1) return false;
    const char* own = PDFObjText(obj);
    return own && memcmp(own, text, n) == 0;
}

// Releases what the entries of a dictionary list own, then the list.
void PdfDestroyDictEntryList(PDFDictEntryList* list, PdfProc* proc);

// Bytes of the RC4 key of one object: the file key and five more, at most 16.
uint32_t PdfObjKeyLength(const PdfProc* proc);

// Capacity of a growing block container (List, HandleArray) after one step:
// 8 at first, then 4 more; 0 when it cannot grow any further.
inline uint32_t PdfNextCapacity(uint32_t capacity) {
    if (capacity == 0) return 8;
    return capacity <= UINT32_MAX - 4 ? capacity + 4 : 0;
}

// Grows a container's heap block from old_bytes to new_bytes, zeroing the new
// bytes. With old_bytes 0 the container gets a fresh zeroed block and a stale
// block is released. Null when memory runs out; the old block is then as it
// was.
void* PdfGrowBlock(void* block, size_t old_bytes, size_t new_bytes, PdfProc* proc);

// Locks a container whose elements live in one heap block (List,
// HandleArray): while locked, `data` is the block's address. 0 when there
// is no block, which also clears the lock.
template <typename Container>
int LockBlockContainer(Container* container) {
    if (!container->block) {
        container->lock = 0;
        return 0;
    }
    if (container->lock && container->data) return 1;
    container->data = container->block;
    container->lock = 1;
    return 1;
}

#endif
