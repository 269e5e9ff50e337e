// The PDF file and object layer: input window and byte readers, objects,
// containers, tokens, the object parser, dictionaries and references, the
// cross-reference tables, the security handler, the page tree and streams.
#ifndef FILTERS_PDF_OBJECTS_OBJECTS_H
#define FILTERS_PDF_OBJECTS_OBJECTS_H

#include "filters/pdf/objects/object_records.h"

// ---- Input window (input_stream.cpp) --------------------------------------
PdfStatus IOSetInputStreamPos(InputStream* stream, int32_t offset);
uint32_t IOGetInputStreamPos(const InputStream* stream);
int IOFillInputStreamBuf(InputStream* stream);
// Bytes are taken from the window in line; only a refill is a call.
inline PdfStatus IOGetChar(InputStream* stream, uint8_t* byte) {
    if (stream->cursor >= stream->end && !IOFillInputStreamBuf(stream)) return PDF_ERR_END_OF_DATA;
    *byte = *stream->cursor++;
    return PDF_OK;
}
inline PdfStatus IOLookChar(InputStream* stream, uint8_t* byte) {
    if (stream->cursor >= stream->end && !IOFillInputStreamBuf(stream)) return PDF_ERR_END_OF_DATA;
    *byte = *stream->cursor;
    return PDF_OK;
}
int32_t IOGetBuffer(InputStream* stream, void* dest, uint32_t count, uint32_t* got);
InputStream* CopyInputStreamContent(InputStream* dest, const InputStream* src);

// ---- Byte readers and block wrappers (byte_readers.cpp) -------------------
uint8_t IOGetByte(VwIo* file);
uint16_t IOGetInt(VwIo* file);
int16_t IOGetShort(VwIo* file);
uint32_t IOGetDword(VwIo* file);
int32_t IOGetLong(VwIo* file);
double IOGetDouble(VwIo* file);
uint16_t GetWord(const uint8_t* bytes);
int32_t IOGetCString(VwIo* file, char* buffer, int32_t max);
int32_t IOGetCStringLength(VwIo* file, int32_t max);
int32_t VwBlockRead(VwIo* file, void* buffer, uint16_t count, uint16_t* got);
int32_t VwBlockSeek(VwIo* file, int32_t offset, uint16_t origin);
int32_t VwBlockTell(VwIo* file);
// The read position of `file` (none for a null file) kept for a scope: object
// and stream lookups move it, and what reads on afterwards expects it where
// it was.
class KeptFilePosition {
  public:
    explicit KeptFilePosition(VwIo* file) : file_(file), position_(file ? VwBlockTell(file) : -1) {}
    ~KeptFilePosition() {
        if (file_ && position_ >= 0) VwBlockSeek(file_, position_, VW_SEEK_SET);
    }
    KeptFilePosition(const KeptFilePosition&) = delete;
    KeptFilePosition& operator=(const KeptFilePosition&) = delete;

  private:
    VwIo* file_;
    int32_t position_;
};
int32_t VwBlockClose(VwIo* file);
#define VW_BLOCK_OPEN_FAILED ((VwIo*)(intptr_t)-1)
VwIo* VwBlockOpen(VwIo* file, const char* name, int32_t mode);

// ---- Objects (pdf_obj.cpp) ------------------------------------------------
PdfStatus InitPDFObj(PDFObj* obj, uint32_t type, PdfProc* proc);
void FreePDFObj(PDFObj* obj, PdfProc* proc);
PdfStatus CopyPDFObj(PDFObj* dest, const PDFObj* src, PdfProc* proc);
void MovePDFObj(PDFObj* dest, PDFObj* src, PdfProc* proc);
int LockPDFObj(PDFObj* obj);
void UnlockPDFObj(PDFObj* obj);
// Text of a name or keyword, bytes of a string (locks the object).
const char* PDFObjText(PDFObj* obj);
// The container of an array, dictionary or stream (locks the object).
PDFObjList* PDFObjArray(PDFObj* obj);
PDFDictEntryList* PDFObjDict(PDFObj* obj);
PDFStreamBlock* PDFObjStream(PDFObj* obj);
// An integer or real operand as a double.
double PDFObjNumber(const PDFObj* obj);
// The length of a string (its byte count) or of a name or keyword (characters
// + 1). A string of 65535 bytes or more holds 0xFFFF in the 16-bit length
// field and its count in the first four bytes of the inline storage, which a
// string that long, kept in its block, never uses for its bytes.
uint32_t PDFObjLength(const PDFObj* obj);
void SetPDFObjLength(PDFObj* obj, uint32_t length);

// ---- Lists and handle arrays (lists.cpp, handle_array.cpp) ---------------
void InitList(List* list, PdfProc* proc);
PdfStatus SetListSize(List* list, uint16_t element_size, uint32_t capacity, PdfProc* proc);
PdfStatus AddElementToList(List* list, const void* element, uint16_t element_size, PdfProc* proc);
void SetListElement(List* list, const void* element, uint32_t index, uint16_t element_size,
                    PdfProc* proc);
PdfStatus AddElementToPDFObjList(PDFObjList* list, const PDFObj* obj, PdfProc* proc);
PdfStatus AddElementToPDFDictEntryList(PDFDictEntryList* list, const char* key, const PDFObj* value,
                                       PdfProc* proc);
PdfStatus CopyList(List* dest, const List* src, PdfProc* proc);
PdfStatus CopyPDFObjList(PDFObjList* dest, PDFObjList* src, PdfProc* proc);
PdfStatus CopyPDFDictEntryList(PDFDictEntryList* dest, PDFDictEntryList* src, PdfProc* proc);
void CleanupList(List* list);
int LockList(List* list);
void UnLockList(List* list);
void DestroyList(List* list, PdfProc* proc);
void DestroyPDFObjList(PDFObjList* list, PdfProc* proc);
void DestroyPDFDictEntry(PDFDictEntry* entry, PdfProc* proc);
// The key text of an entry, re-derived from its storage.
const char* PDFDictEntryKey(PDFDictEntry* entry);

// Returns PDF_HANDLE_ADD_FAILED (after reporting 30) when memory runs out;
// the array then keeps what it held.
#define PDF_HANDLE_ADD_FAILED 0xFFFFFFFFu
uint32_t AddElementToHandleArray(HandleArray* array, HandleWord word, PdfProc* proc);
void SetHandleArrayElement(HandleArray* array, HandleWord word, uint32_t index);
void InitHandleArray(HandleArray* array);
int LockHandleArray(HandleArray* array);
void UnLockHandleArray(HandleArray* array);
void DestroyHandleArray(HandleArray* array, PdfProc* proc);

// ---- Tokenizer (tokenizer.cpp) --------------------------------------------
PdfStatus GetPDFToken(PDFObj* obj, InputStream* stream, PdfProc* proc);
PdfStatus GetPDFTokenName(PDFObj* obj, InputStream* stream, PdfProc* proc);
PdfStatus GetPDFTokenString(PDFObj* obj, InputStream* stream, PdfProc* proc);
PdfStatus GetPDFTokenHexString(PDFObj* obj, InputStream* stream, PdfProc* proc);

// ---- Object parser (parser.cpp) -------------------------------------------
PdfStatus GetPDFObj(PDFObj* obj, InputStream* stream, PdfProc* proc);

// ---- Dictionaries and references (dictionaries.cpp, references.cpp) -------
PdfStatus GetDictEntry(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc);
PdfStatus IsDictEntryPresent(PDFObj* dict, const char* key, PdfProc* proc);
PdfStatus GetDictObj(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc);
// The finite number at `key` (references followed) into *out; false when
// the entry is missing or is no finite number.
bool GetDictNumber(PDFObj* dict, const char* key, double* out, PdfProc* proc);
PdfStatus GetInheritDictEntry(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc);
PdfStatus GetInheritDictObj(PDFObj* dict, const char* key, PDFObj* out, PdfProc* proc);
PdfStatus GetObjByRef(List* xref, const PDFObj* ref, PDFObj* out, PdfProc* proc);
PdfStatus Array2Rect(PDFObjList* list, int32_t rect[4], PdfProc* proc);
PdfStatus NormalizeRect(int32_t rect[4]);
PdfStatus GetStreamLength(PDFObj* stream, int32_t* length, PdfProc* proc);

// ---- Parsed objects kept per document (object_cache.cpp) -----------------
// Resolutions use the cache from now on (once the document is open).
void EnableObjCache(PdfProc* proc);

// ---- Hash indexes (hash_index.cpp) -----------------------------------------
enum : uint32_t { PDF_HASH_END = 0xFFFFFFFFu };
// FNV-1a hash of n bytes.
uint32_t PdfHashBytes(const void* bytes, size_t n);
// Files position index->count under hash; false when memory runs out (the
// index is then as it was).
bool PdfHashIndexPush(PdfHashIndex* index, uint32_t hash, PdfProc* proc);
// Takes the newest position out.
void PdfHashIndexPop(PdfHashIndex* index);
// The positions filed under hash, in ascending order, one per call, from a
// cursor that starts at 0; PDF_HASH_END after the last.
uint32_t PdfHashIndexNext(const PdfHashIndex* index, uint32_t hash, uint32_t* cursor);
void PdfHashIndexFree(PdfHashIndex* index, PdfProc* proc);
// An index over a list whose elements carry an (object number, generation)
// pair at key_offset, found by that pair. The list only grows (or is
// emptied); the index files the elements added since the last call, and
// is false (and empty) when memory runs out.
bool PdfIndexKeyedList(PdfHashIndex* index, const List* list, size_t key_offset, PdfProc* proc);
// The first element of an indexed list with that pair, or PDF_HASH_END.
uint32_t PdfFindKeyedElement(const PdfHashIndex* index, const List* list, size_t key_offset,
                             const uint32_t key[2]);

// ---- Resources (resources.cpp) --------------------------------------------
// A serial no object that held dictionaries had before (object_cache.cpp):
// the cache gives one to each object it stores, a running form or an
// annotation appearance takes one for its own copy of its stream, so that
// key indexes built over its dictionaries are known to belong to it.
uint32_t PdfNewOwnerSerial(PdfProc* proc);

// The named category's dictionary (or other object) from the resources in
// force: the innermost running form's, else the appearance's of the
// annotation being read, else the current page's. A category
// that is absent gives 0 and an empty result; a page without a Resources
// dictionary gives the lookup status.
PdfStatus GetObjFromResources(const char* category, PDFObj* out, PdfProc* proc);

// The same category found in place: dict points at it (an empty object when
// the category is absent) until the next object is resolved, and the
// objects the lookup had to parse itself are kept here until the release.
typedef struct PdfResourceCategory {
    PDFObj* dict;
    uint32_t owner;  // serial of what holds dict (PdfNewOwnerSerial), 0: none
    PDFObj page;
    PDFObj held[3];
} PdfResourceCategory;
// Status as GetObjFromResources; release the record on every path.
PdfStatus BorrowResourceCategory(const char* category, PdfResourceCategory* found, PdfProc* proc);
// Entry name of the category, resolved, as GetDictObj gives it from a copy
// of the category; a large category is searched through a key index.
PdfStatus GetResourceEntry(PdfResourceCategory* found, const char* name, PDFObj* out,
                           PdfProc* proc);
// The object number and generation of entry name where it is a reference
// (true); 0 0 and false otherwise. Call it before the entry is resolved.
bool GetResourceEntryKey(PdfResourceCategory* found, const char* name, uint32_t key[2],
                         PdfProc* proc);
void ReleaseResourceCategory(PdfResourceCategory* found, PdfProc* proc);

// ---- Header, cross-reference and trailer (xref.cpp) -----------------------
int32_t GetPDFVersion(VwIo* file);
uint32_t ReadPDFTrailer(VwIo* file, PDFObj* trailer, PdfProc* proc);
PdfStatus ReadRefTable(VwIo* file, uint32_t offset, PDFObj* trailer, PdfProc* proc);
int ReadOneRefTable(VwIo* file, uint32_t* offset, uint16_t* found, PdfProc* proc);

// ---- Standard security handler (security.cpp) -----------------------------
PdfStatus MakeFileKey(PDFObj* encrypt, PDFObj* id, const char* password, PdfProc* proc);
PdfStatus MakeObjKey(uint32_t number, uint32_t generation, uint8_t key[21], PdfProc* proc);

// ---- Page tree (page_tree.cpp) --------------------------------------------
PdfStatus ParsePagesSubTree(PDFObjList* pages, PDFObj* node, PdfProc* proc);
PdfStatus GetPageObj(PDFObj* out, uint32_t index, PdfProc* proc);
PdfStatus GetPageInfo(uint32_t index, PdfProc* proc);
// Entry n of page index's Annots array, resolved, in out; *count is the
// array's length (0 when the page has no Annots array).
PdfStatus GetPageAnnot(uint32_t index, uint32_t n, PDFObj* out, uint32_t* count, PdfProc* proc);

// ---- Streams and decode filters (streams.cpp) -----------------------------
uint8_t GetFilterType(const char* name);
PdfStatus GetFilterArray(PDFObj* stream, StreamProps* props, PdfProc* proc);
PdfStatus GetFilterArrayDirectly(PDFObj* value, StreamProps* props, PdfProc* proc);
PdfStatus GetDecodeParms(PDFObj* dict, uint32_t block[3], uint8_t code, PdfProc* proc);
PdfStatus ReadDecodeParmsObj(PDFObj* value, StreamProps* props, PdfProc* proc);
PdfStatus GetStreamProp(PDFObj* stream, StreamProps* props, PdfProc* proc);
PdfStatus OpenStream(const StreamProps* props, StreamRecord* record, VwIo* file, PdfProc* proc);
void CloseStream(StreamRecord* record, PdfProc* proc);
PdfStatus OpenPageStream(PDFObj* stream, StreamRecord* record, PdfProc* proc);
PdfStatus OpenPageStreamN(uint32_t page, uint16_t index, PdfProc* proc);
// Decodes a whole stream object (its filters and decode parameters) into a
// heap block of at most max bytes; longer data is an error (18). The document
// file's position moves (modern_io.cpp).
PdfStatus PdfReadStreamBytes(PDFObj* stream, uint32_t max, uint8_t** data, uint32_t* size,
                             PdfProc* proc);

#endif
