// Byte helpers of the modern file structure: a memory I/O object for decoded
// object streams, positioned reads, whole-stream decoding and indirect
// objects read at a known offset.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"

namespace {

// Cap on the table size PdfTableBound returns, also used when the file size cannot be found.
constexpr uint32_t kMaxObjects = 8388608;
// Seeks take a signed 32-bit position, so a larger offset would turn negative, and -1 already
// means the end of the file.
constexpr int32_t kMaxSeek = 0x7FFFFFFF;

// The cast holds only while io stays the first member of PdfMemIo.
PdfMemIo* Mem(VwIo* io) {
    return reinterpret_cast<PdfMemIo*>(io);
}

// Nothing to release: the bytes belong to whoever called PdfInitMemIo and must outlive the reads.
int32_t MemClose(VwIo*) {
    return 0;
}

// The end of the bytes is reported as success with *got 0, not as an error. With 10 bytes left, a
// request for 1024 gives 10.
int32_t MemRead(VwIo* io, void* buffer, uint32_t count, uint32_t* got) {
    PdfMemIo* mem = Mem(io);
    uint32_t left = mem->pos < mem->size ? mem->size - mem->pos : 0;
    uint32_t n = count < left ? count : left;
    if (n) memcpy(buffer, mem->data + mem->pos, n);
    mem->pos += n;
    *got = n;
    return 0;
}

int32_t MemSeek(VwIo* io, int32_t origin, int32_t offset) {
    PdfMemIo* mem = Mem(io);
    // Only the low 16 bits of origin are compared; an origin other than the end counts from the
    // start. For 100 bytes, end with offset -1 lands on 99.
    int64_t base = (origin & 0xFFFF) == VW_SEEK_END ? mem->size : 0;
    int64_t target = base + offset;
    // Landing exactly on size is allowed, and the next read then gives 0 bytes. A refused seek
    // leaves pos as it was.
    if (target < 0 || target > mem->size) return 1;
    mem->pos = static_cast<uint32_t>(target);
    return 0;
}

int32_t MemTell(VwIo* io, uint32_t* position) {
    *position = Mem(io)->pos;
    return 0;
}

}  // namespace

bool PdfModernEnabled(const PdfProc* proc) {
    return (proc->res.options & VW_OPEN_EXT_MODERN) != 0;
}

void PdfInitMemIo(PdfMemIo* mem, const uint8_t* data, uint32_t size) {
    memset(mem, 0, sizeof *mem);
    mem->io.close = MemClose;
    mem->io.read = MemRead;
    mem->io.seek = MemSeek;
    mem->io.tell = MemTell;
    mem->data = data;
    mem->size = size;
}

// Returns the number of bytes read, which may be less than count near the end of the file, or -1
// when the position cannot be reached.
int32_t PdfReadAt(VwIo* file, uint64_t offset, uint8_t* buffer, uint32_t count) {
    if (offset > static_cast<uint64_t>(kMaxSeek)) return -1;
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = file;
    if (IOSetInputStreamPos(&in, static_cast<int32_t>(offset)) != 0) return -1;
    uint32_t got = 0;
    IOGetBuffer(&in, buffer, count, &got);
    return static_cast<int32_t>(got);
}

uint32_t PdfFileSize(VwIo* file) {
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = file;
    if (IOSetInputStreamPos(&in, -1) != 0) return 0;
    return in.buffer_position + 1;
}

// Takes the file's size in bytes as its bound on object numbers: 300 gives 1024, 5000 gives 5000,
// and 0 or 10000000 gives 8388608.
uint32_t PdfTableBound(VwIo* file) {
    uint32_t size = PdfFileSize(file);
    if (size == 0 || size > kMaxObjects) return kMaxObjects;
    return size < 1024 ? 1024 : size;
}

PdfStatus PdfGrowRefTable(uint32_t count, PdfProc* proc) {
    List* table = &proc->res.xref;
    if (table->block && table->element_size == sizeof(XrefEntry) && table->count >= count)
        return PDF_OK;
    if (count == 0) return PDF_OK;
    PdfStatus st = SetListSize(table, sizeof(XrefEntry), count, proc);
    if (st != PDF_OK) return st;
    // The capacity may exceed the requested count; counting all of it makes each allocated entry
    // addressable by number.
    table->count = table->capacity;
    return PDF_OK;
}

// On success the caller owns *data. Even an empty stream yields a non-null block, which GetObjStm
// needs to recognise a filled slot.
PdfStatus PdfReadStreamBytes(PDFObj* stream, uint32_t max, uint8_t** data, uint32_t* size,
                             PdfProc* proc) {
    *data = nullptr;
    *size = 0;
    StreamProps props;
    PdfStatus st = GetStreamProp(stream, &props, proc);
    if (st != PDF_OK) return st;
    StreamRecord record;
    st = OpenStream(&props, &record, proc->res.file, proc);
    if (st != PDF_OK) return st;

    uint32_t capacity = 0, used = 0;
    uint8_t* block = nullptr;
    for (;;) {
        if (used == capacity) {
            if (capacity > max) {
                st = PDF_ERR_STRUCTURE;
                break;
            }
            uint32_t next = capacity ? capacity * 2 : 4096;
            // Stopping at max + 1 leaves one spare byte that tells a stream of exactly max bytes
            // from a longer one. With max 10000 the block grows 4096, 8192, 10001. The second test
            // catches a doubling that wraps.
            if (next > max + 1 || next < capacity) next = max + 1;
            uint8_t* grown = static_cast<uint8_t*>(PdfRealloc(proc, block, next));
            // On failure block still holds the old allocation, which is freed after the loop.
            if (!grown) {
                st = PDF_ERR_MEMORY;
                break;
            }
            block = grown;
            capacity = next;
        }
        uint32_t got = 0;
        int32_t rc = record.top->read(record.top, block + used, capacity - used, &got);
        if (got > capacity - used) got = capacity - used;
        used += got;
        // A failing read ends the data as the end of the stream does: the bytes gathered so far
        // are still returned with PDF_OK.
        if (rc != 0 || got == 0) break;
    }
    CloseStream(&record, proc);
    if (st == PDF_OK && used > max) st = PDF_ERR_STRUCTURE;
    if (st != PDF_OK) {
        PdfFree(proc, block);
        return st;
    }
    *data = block;
    *size = used;
    return PDF_OK;
}

PdfStatus PdfReadObjectAt(uint32_t offset, uint32_t* number, uint32_t* generation, PDFObj* out,
                          PdfProc* proc) {
    memset(out, 0, sizeof *out);
    if (offset > static_cast<uint32_t>(kMaxSeek)) return PDF_ERR_NOT_FOUND;
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = proc->res.file;
    if (!in.file || IOSetInputStreamPos(&in, static_cast<int32_t>(offset)) != PDF_OK)
        return PDF_ERR_NOT_FOUND;
    PDFObj parts[3];
    memset(parts, 0, sizeof parts);
    bool ok = true;
    // Stops at the first failure; parts not reached stay zeroed, so the loop below can free all
    // three.
    for (int i = 0; i < 3 && ok; ++i) ok = GetPDFObj(&parts[i], &in, proc) == PDF_OK;
    ok = ok && parts[0].type == PDF_INTEGER && parts[0].value.integer >= 0 &&
         parts[1].type == PDF_INTEGER && parts[1].value.integer >= 0 &&
         PdfIsKeyword(&parts[2], "obj");
    if (ok) {
        *number = static_cast<uint32_t>(parts[0].value.integer);
        *generation = static_cast<uint32_t>(parts[1].value.integer);
    }
    for (PDFObj& part : parts) FreePDFObj(&part, proc);
    if (!ok) return PDF_ERR_NOT_FOUND;
    // The input now stands just past "obj", so the next parse gives the object itself. number and
    // generation stay set even if this parse fails.
    return GetPDFObj(out, &in, proc);
}

bool PdfDictNameIs(PDFObj* dict, const char* key, const char* value, PdfProc* proc) {
    PDFObj v;
    memset(&v, 0, sizeof v);
    bool is = GetDictObj(dict, key, &v, proc) == PDF_OK && v.type == PDF_NAME &&
              strcmp(PDFObjText(&v), value) == 0;
    FreePDFObj(&v, proc);
    return is;
}

// *value is written only on success, so a default set by the caller survives a missing or
// non-integer entry.
bool PdfDictInt(PDFObj* dict, const char* key, int64_t* value, PdfProc* proc) {
    PDFObj v;
    memset(&v, 0, sizeof v);
    bool is = GetDictObj(dict, key, &v, proc) == PDF_OK && v.type == PDF_INTEGER;
    if (is) *value = v.value.integer;
    FreePDFObj(&v, proc);
    return is;
}

PdfStatus PdfCopyAsDict(PDFObj* src, PDFObj* out, PdfProc* proc) {
    memset(out, 0, sizeof *out);
    PdfStatus status = InitPDFObj(out, PDF_DICTIONARY, proc);
    PDFDictEntryList* entries = PDFObjDict(src);
    // Works for streams too, since their block begins with the dictionary's entry list. Without a
    // list in src, out stays an empty dictionary.
    if (status == PDF_OK && entries) status = CopyPDFDictEntryList(PDFObjDict(out), entries, proc);
    if (src->type != PDF_NONE) UnlockPDFObj(src);
    if (out->type != PDF_NONE) UnlockPDFObj(out);
    // A partly copied dictionary is released here, so a failed call leaves the caller nothing to
    // free.
    if (status != PDF_OK) FreePDFObj(out, proc);
    return status;
}
