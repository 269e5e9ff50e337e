// Objects kept in object streams. Each object stream is decoded once, its
// header of (object number, offset) pairs read once, and both are kept in a
// small per-document cache; objects are then parsed from the decoded bytes.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/modern.h"

namespace {

// Largest decoded object stream kept.
constexpr uint32_t kMaxObjStmBytes = 64u << 20;
// Object streams whose Length is itself in an object stream nest; a loop of
// them ends here.
constexpr uint16_t kMaxObjStmNesting = 4;

void ReleaseSlot(PdfObjStm* slot, PdfProc* proc) {
    PdfFree(proc, slot->data);
    PdfFree(proc, slot->pairs);
    memset(slot, 0, sizeof *slot);
}

// Reads up to count (number, offset) pairs from the header bytes [0, first).
// Reading stops at the first token that is not a non-negative integer.
PdfStatus ReadPairs(PdfObjStm* stm, uint32_t count, PdfProc* proc) {
    stm->pairs = static_cast<uint32_t*>(PdfAlloc(proc, (count ? count : 1) * 2 * sizeof(uint32_t)));
    if (!stm->pairs) return PDF_ERR_MEMORY;
    PdfMemIo mem;
    PdfInitMemIo(&mem, stm->data, stm->first);
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = &mem.io;
    if (IOSetInputStreamPos(&in, 0) != PDF_OK) return PDF_ERR_STRUCTURE;
    uint32_t n = 0;
    while (n < count) {
        PDFObj a, b;
        memset(&a, 0, sizeof a);
        memset(&b, 0, sizeof b);
        bool ok = GetPDFToken(&a, &in, proc) == PDF_OK && GetPDFToken(&b, &in, proc) == PDF_OK &&
                  a.type == PDF_INTEGER && b.type == PDF_INTEGER && a.value.integer >= 0 &&
                  b.value.integer >= 0;
        if (ok) {
            stm->pairs[2 * n] = static_cast<uint32_t>(a.value.integer);
            stm->pairs[2 * n + 1] = static_cast<uint32_t>(b.value.integer);
        }
        FreePDFObj(&a, proc);
        FreePDFObj(&b, proc);
        if (!ok) break;
        ++n;
    }
    stm->count = n;
    return PDF_OK;
}

PdfStatus LoadObjStm(uint32_t number, PdfObjStm* slot, PdfProc* proc, PdfParseContext* ctx) {
    // An object stream is a direct object: one kept in an object stream
    // (itself included) is refused.
    List* table = &proc->res.xref;
    if (number >= table->count || !table->block) return PDF_ERR_NOT_FOUND;
    const XrefEntry entry = static_cast<const XrefEntry*>(table->block)[number];
    if (entry.in_use == PDF_XREF_COMPRESSED) return PDF_ERR_STRUCTURE;

    PDFObj ref, stream;
    memset(&ref, 0, sizeof ref);
    memset(&stream, 0, sizeof stream);
    ref.type = PDF_REFERENCE;
    ref.value.ref.number = number;
    ref.value.ref.generation = entry.generation;
    PdfStatus st = GetObjByRefIn(table, &ref, &stream, proc, ctx);
    int64_t n = 0, first = 0;
    if (st == PDF_OK && (stream.type != PDF_STREAM || !PdfDictInt(&stream, "N", &n, proc) ||
                         !PdfDictInt(&stream, "First", &first, proc) || n < 0 || first < 0))
        st = PDF_ERR_STRUCTURE;
    if (st == PDF_OK)
        st = PdfReadStreamBytes(&stream, kMaxObjStmBytes, &slot->data, &slot->size, proc);
    FreePDFObj(&stream, proc);
    if (st != PDF_OK) return st;
    slot->number = number;
    if (static_cast<uint64_t>(first) > slot->size) return PDF_ERR_STRUCTURE;
    slot->first = static_cast<uint32_t>(first);
    // A pair takes at least four bytes ("1 0 "), so N is bounded by First.
    uint64_t count = static_cast<uint64_t>(n);
    if (count > slot->first / 2 + 1) count = slot->first / 2 + 1;
    return ReadPairs(slot, static_cast<uint32_t>(count), proc);
}

}  // namespace

PdfStatus GetObjStm(uint32_t number, PdfObjStm** stm, PdfProc* proc, PdfParseContext* ctx) {
    PdfModern* modern = &proc->res.modern;
    for (PdfObjStm& slot : modern->objstm) {
        if (slot.number == number && slot.data) {
            *stm = &slot;
            return PDF_OK;
        }
    }
    if (number == 0) return PDF_ERR_NOT_FOUND;
    if (modern->objstm_loading >= kMaxObjStmNesting) return PDF_ERR_STRUCTURE;
    // A slot that no stream being loaded holds.
    PdfObjStm loaded;
    memset(&loaded, 0, sizeof loaded);
    ++modern->objstm_loading;
    PdfStatus st = LoadObjStm(number, &loaded, proc, ctx);
    --modern->objstm_loading;
    if (st != PDF_OK) {
        ReleaseSlot(&loaded, proc);
        return st;
    }
    PdfObjStm* slot = &modern->objstm[modern->objstm_next % PDF_OBJSTM_SLOTS];
    modern->objstm_next = (modern->objstm_next + 1) % PDF_OBJSTM_SLOTS;
    ReleaseSlot(slot, proc);
    *slot = loaded;
    *stm = slot;
    return PDF_OK;
}

PdfStatus GetCompressedObj(uint32_t stm_number, uint32_t index, uint32_t number,
                           uint32_t generation, PDFObj* out, PdfProc* proc, PdfParseContext* ctx) {
    memset(out, 0, sizeof *out);
    if (generation != 0) return PDF_ERR_NOT_FOUND;
    if (ctx->depth >= kPdfMaxObjectDepth) {
        ctx->depth_exceeded = true;
        return kPdfStatusTooDeep;
    }
    PdfObjStm* stm = nullptr;
    ++ctx->depth;
    PdfStatus st = GetObjStm(stm_number, &stm, proc, ctx);
    --ctx->depth;
    if (st != PDF_OK) return st;
    // The pair at index, or else the first pair naming the object.
    uint32_t at = index;
    if (at >= stm->count || stm->pairs[2 * at] != number) {
        at = stm->count;
        for (uint32_t i = 0; i < stm->count; ++i) {
            if (stm->pairs[2 * i] == number) {
                at = i;
                break;
            }
        }
        if (at == stm->count) return PDF_ERR_NOT_FOUND;
    }
    const uint64_t offset = static_cast<uint64_t>(stm->first) + stm->pairs[2 * at + 1];
    if (offset >= stm->size) return PDF_ERR_NOT_FOUND;

    PdfMemIo mem;
    PdfInitMemIo(&mem, stm->data, stm->size);
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = &mem.io;
    if (IOSetInputStreamPos(&in, static_cast<int32_t>(offset)) != PDF_OK) return PDF_ERR_NOT_FOUND;
    if (proc->res.encrypted) out->obj_number = number;
    // No object stream may be loaded (and a cached one replaced) while its
    // bytes are being parsed.
    PdfModern* modern = &proc->res.modern;
    const uint16_t loading = modern->objstm_loading;
    modern->objstm_loading = kMaxObjStmNesting;
    ++ctx->depth;
    st = ParsePDFObjIn(out, &in, proc, ctx);
    --ctx->depth;
    modern->objstm_loading = loading;
    // A stream cannot be kept in an object stream: its data offset would
    // point into the decoded bytes, not the file.
    if (st == PDF_OK && out->type == PDF_STREAM) {
        FreePDFObj(out, proc);
        st = PDF_ERR_STRUCTURE;
    }
    return st;
}
