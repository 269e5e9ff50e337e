// PDFObj: initialise, free, copy, move, lock and unlock, and small accessors.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

// These types keep their bytes or list in block or inline_storage, so value.data is only a pointer
// to them. The other types keep their contents in value itself, which LockPDFObj must leave alone.
bool HasPayload(uint32_t type) {
    switch (type) {
        case PDF_STRING:
        case PDF_NAME:
        case PDF_KEYWORD:
        case PDF_ARRAY:
        case PDF_DICTIONARY:
        case PDF_STREAM:
            return true;
        default:
            return false;
    }
}

bool IsText(uint32_t type) {
    return type == PDF_STRING || type == PDF_NAME || type == PDF_KEYWORD;
}

// The container record of an array, dictionary or stream; its list comes first.
List* ContainerOf(const PDFObj* obj) {
    return static_cast<List*>(obj->block);
}

// Copies the bytes of a string, name or keyword into dest (inline under 13
// bytes, else an exact heap block).
PdfStatus CopyText(PDFObj* dest, const PDFObj* src, PdfProc* proc) {
    const uint32_t length = PDFObjLength(src);
    // An empty text stays as InitPDFObj left it: typed, with length 0 and no block.
    if (length == 0) return PDF_OK;
    const void* bytes = src->block ? src->block : src->inline_storage;
    // The copy picks its storage by length alone, so a short text held in a heap block by src
    // becomes inline in dest.
    if (length <= PDF_INLINE_SIZE) {
        dest->length = static_cast<uint16_t>(length);
        memcpy(dest->inline_storage, bytes, length);
        return PDF_OK;
    }
    void* block = PdfAlloc(proc, length);
    if (!block) return PDF_ERR_MEMORY;
    memcpy(block, bytes, length);
    dest->block = block;
    // The block has to be in place first: SetPDFObjLength uses the long form only for a string
    // that has one.
    SetPDFObjLength(dest, length);
    return PDF_OK;
}

}  // namespace

// Clears obj without freeing it, so whatever it owned must be released or moved out beforehand.
// The object number and generation are cleared too, which is why MakeContainer sets them after
// this call.
PdfStatus InitPDFObj(PDFObj* obj, uint32_t type, PdfProc* proc) {
    memset(obj, 0, sizeof *obj);
    obj->type = type;
    if (type == PDF_ARRAY || type == PDF_DICTIONARY || type == PDF_STREAM) {
        size_t size = type == PDF_STREAM ? sizeof(PDFStreamBlock) : sizeof(List);
        void* block = PdfCalloc(proc, size);
        if (!block) {
            // No container: the object stays empty rather than half-made.
            obj->type = PDF_NONE;
            return PDF_ERR_MEMORY;
        }
        List* list = static_cast<List*>(block);
        // A stream begins with the same entry list as a dictionary, so both get the dictionary
        // entry size.
        list->element_size =
            static_cast<uint16_t>(type == PDF_ARRAY ? sizeof(PDFObj) : sizeof(PDFDictEntry));
        // Holds until the real position is written, as CopyPDFObj does from its source.
        if (type == PDF_STREAM) static_cast<PDFStreamBlock*>(block)->data_offset = 0xFFFFFFFFu;
        obj->block = block;
    }
    return PDF_OK;
}

// Elements are destroyed before the block that holds their list record. The final clearing makes a
// second call harmless, and error paths that free the same object at several levels depend on
// that.
void FreePDFObj(PDFObj* obj, PdfProc* proc) {
    if (obj == nullptr) return;
    switch (obj->type) {
        case PDF_ARRAY:
            if (obj->block) DestroyPDFObjList(ContainerOf(obj), proc);
            break;
        case PDF_DICTIONARY:
        case PDF_STREAM:
            if (obj->block) PdfDestroyDictEntryList(ContainerOf(obj), proc);
            break;
        default:
            break;
    }
    if (obj->block) PdfFree(proc, obj->block);
    memset(obj, 0, sizeof *obj);
}

// Makes a deep copy that dest owns. Old contents of dest are overwritten, not freed, and dest must
// not be src, because InitPDFObj clears dest before src is read.
PdfStatus CopyPDFObj(PDFObj* dest, const PDFObj* src, PdfProc* proc) {
    PdfStatus status = InitPDFObj(dest, src->type, proc);
    if (status != PDF_OK) return status;
    switch (src->type) {
        case PDF_STRING:
        case PDF_NAME:
        case PDF_KEYWORD:
            status = CopyText(dest, src, proc);
            break;
        case PDF_ARRAY:
            if (src->block) status = CopyPDFObjList(ContainerOf(dest), ContainerOf(src), proc);
            break;
        case PDF_DICTIONARY:
            if (src->block)
                status = CopyPDFDictEntryList(ContainerOf(dest), ContainerOf(src), proc);
            break;
        case PDF_STREAM:
            if (src->block) {
                // Only the position is copied; the stream's data stays in the file and both
                // objects refer to it.
                static_cast<PDFStreamBlock*>(dest->block)->data_offset =
                    static_cast<const PDFStreamBlock*>(src->block)->data_offset;
                status = CopyPDFDictEntryList(ContainerOf(dest), ContainerOf(src), proc);
            }
            break;
        default:
            dest->value = src->value;
            break;
    }
    if (status != PDF_OK) {
        // Drops a partial copy, so after a failure dest is empty and owns nothing.
        FreePDFObj(dest, proc);
        return status;
    }
    // A container list that could not be copied was emptied by the list
    // layer, which reports it; check that the copy is whole.
    if ((src->type == PDF_ARRAY || src->type == PDF_DICTIONARY || src->type == PDF_STREAM) &&
        src->block && ContainerOf(dest)->count != ContainerOf(src)->count) {
        FreePDFObj(dest, proc);
        return PDF_ERR_LIST_MEMORY;
    }
    dest->obj_number = src->obj_number;
    dest->obj_generation = src->obj_generation;
    return PDF_OK;
}

// Hands ownership to dest without allocating. The cleared src can still be passed to FreePDFObj,
// but whatever dest held before is overwritten, not freed.
void MovePDFObj(PDFObj* dest, PDFObj* src, PdfProc* /*proc*/) {
    if (dest == src) return;
    // For inline text, value.data may still point into src after this, so it must be set again
    // before use.
    memcpy(dest, src, sizeof *dest);
    memset(src, 0, sizeof *src);
}

int LockPDFObj(PDFObj* obj) {
    if (!HasPayload(obj->type)) return 1;
    if (obj->block == nullptr) {
        // Inline bytes lie inside the object, so this pointer goes stale when the object is moved.
        obj->value.data = obj->inline_storage;
        obj->lock = 0;
        return 1;
    }
    if (obj->lock) return 1;
    obj->value.data = obj->block;
    obj->lock = 1;
    return 1;
}

// Only the flag changes; the block stays allocated and where it is.
void UnlockPDFObj(PDFObj* obj) {
    if (HasPayload(obj->type)) obj->lock = 0;
}

// The pointer leads into obj or its block, so it lasts only until obj is moved, freed or
// overwritten.
const char* PDFObjText(PDFObj* obj) {
    if (!IsText(obj->type)) return nullptr;
    // The block, not the data pointer, is authoritative: records are moved
    // as plain bytes.
    obj->value.data = obj->block ? obj->block : obj->inline_storage;
    obj->lock = obj->block ? 1 : 0;
    return static_cast<const char*>(obj->value.data);
}

// For a string with a block, 0xFFFF means that the true length is in the first four bytes of
// inline_storage, which are free because the text is in the block. A string of 70000 bytes has
// length 0xFFFF and 70000 stored there.
uint32_t PDFObjLength(const PDFObj* obj) {
    if (obj->length != 0xFFFF || obj->type != PDF_STRING || !obj->block) return obj->length;
    uint32_t length = 0;
    memcpy(&length, obj->inline_storage, sizeof length);
    return length;
}

void SetPDFObjLength(PDFObj* obj, uint32_t length) {
    // Without the long form the length is capped: a name set to 70000 reads back as 65535.
    if (length < 0xFFFF || obj->type != PDF_STRING || !obj->block) {
        obj->length = static_cast<uint16_t>(length < 0xFFFF ? length : 0xFFFF);
        return;
    }
    obj->length = 0xFFFF;
    memcpy(obj->inline_storage, &length, sizeof length);
}

PDFObjList* PDFObjArray(PDFObj* obj) {
    if (obj->type != PDF_ARRAY || !obj->block) return nullptr;
    LockPDFObj(obj);
    return ContainerOf(obj);
}

// Accepts a stream as well, since its entry list is the first part of its block. The list still
// belongs to obj.
PDFDictEntryList* PDFObjDict(PDFObj* obj) {
    if ((obj->type != PDF_DICTIONARY && obj->type != PDF_STREAM) || !obj->block) return nullptr;
    LockPDFObj(obj);
    return ContainerOf(obj);
}

PDFStreamBlock* PDFObjStream(PDFObj* obj) {
    if (obj->type != PDF_STREAM || !obj->block) return nullptr;
    LockPDFObj(obj);
    return static_cast<PDFStreamBlock*>(obj->block);
}

// A result of 0.0 may also mean that obj is not a number, so check the type where that matters.
double PDFObjNumber(const PDFObj* obj) {
    if (obj->type == PDF_INTEGER) return obj->value.integer;
    if (obj->type == PDF_REAL) return obj->value.real;
    return 0.0;
}
