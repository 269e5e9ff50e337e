// Indirect references resolved through the cross-reference table, rectangles
// from arrays, and stream lengths.
#include <math.h>
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

// Rounds half away from zero, truncating and saturating at the 32-bit limits.
int32_t RoundToInt(double v) {
    // The cast below drops the fraction, so adding half first does the rounding: 2.5 becomes 3.0
    // and gives 3, -2.5 becomes -3.0 and gives -3. Zero takes the second branch, and -0.5 is cut
    // to 0.
    double r = v > 0 ? v + 0.5 : v - 0.5;
    if (isnan(r)) return 0;
    // The limits are tested before the cast because converting an out-of-range double to int32_t
    // is undefined.
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Compares as unsigned, the type of object numbers and generations here.
bool IsInteger(const PDFObj* obj, uint32_t value) {
    return obj->type == PDF_INTEGER && static_cast<uint32_t>(obj->value.integer) == value;
}

// Parses the "number generation obj" header at the stream's position.
PdfStatus ReadObjectHeader(InputStream* stream, uint32_t number, uint32_t generation, PdfProc* proc,
                           PdfParseContext* ctx) {
    PDFObj parts[3];
    // Cleared up front so that all three can be freed even when the loop stops early.
    memset(parts, 0, sizeof parts);
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) ok = ParsePDFObjIn(&parts[i], stream, proc, ctx) == PDF_OK;
    // Guards against an offset that leads to some other object. For object 12, "12 0 obj" passes:
    // the parser keeps 12 as an integer because "0 obj" does not complete a reference. On success
    // the stream stands just after "obj".
    ok = ok && IsInteger(&parts[0], number) && IsInteger(&parts[1], generation) &&
         PdfIsKeyword(&parts[2], "obj");
    for (PDFObj& part : parts) FreePDFObj(&part, proc);
    return ok ? PDF_OK : PDF_ERR_NOT_FOUND;
}

// Reads the object a reference names from the file.
PdfStatus ParseObjByRef(List* xref, const PDFObj* ref, PDFObj* out, PdfProc* proc,
                        PdfParseContext* ctx) {
    memset(out, 0, sizeof *out);
    if (ref->type != PDF_REFERENCE) return PDF_ERR_NOT_FOUND;
    uint32_t number = ref->value.ref.number;
    uint32_t generation = ref->value.ref.generation;
    // Both tests must come before the block is read as an array of XrefEntry.
    if (number >= xref->count || xref->element_size != sizeof(XrefEntry)) return PDF_ERR_NOT_FOUND;
    // Unlocks only what this call locked, so a lock held by the caller survives.
    bool locked_here = !xref->lock;
    if (!LockList(xref)) return PDF_ERR_MEMORY;
    XrefEntry entry = static_cast<const XrefEntry*>(xref->block)[number];
    if (locked_here) UnLockList(xref);
    if (entry.in_use == PDF_XREF_COMPRESSED)
        return GetCompressedObj(entry.offset, entry.generation, number, generation, out, proc, ctx);
    // Stream positions are signed 32-bit, so a larger offset cannot be reached. The generation
    // must match too: "7 0 R" finds nothing when entry 7 has generation 1.
    if (entry.generation != generation || entry.offset > INT32_MAX) return PDF_ERR_NOT_FOUND;
    // This depth is shared with the nesting of arrays and dictionaries in ParseFromToken, so
    // objects that lead back to each other run into the limit instead of recursing without end.
    if (ctx->depth >= kPdfMaxObjectDepth) {
        ctx->depth_exceeded = true;
        return kPdfStatusTooDeep;
    }

    // A reference can be resolved while another object is still being parsed, so this read gets a
    // stream of its own.
    InputStream stream;
    stream.file = proc->res.file;
    if (!stream.file || IOSetInputStreamPos(&stream, static_cast<int32_t>(entry.offset)) != 0)
        return PDF_ERR_NOT_FOUND;
    ++ctx->depth;
    PdfStatus status = ReadObjectHeader(&stream, number, generation, proc, ctx);
    if (status == PDF_OK) {
        // Strings and stream data of an encrypted document are decrypted with
        // this object's key.
        if (proc->res.encrypted) {
            // Must be set before the parse: ParsePDFObjIn takes the owner from out and passes it
            // on to the tokens and nested values.
            out->obj_number = number;
            out->obj_generation = generation;
        }
        status = ParsePDFObjIn(out, &stream, proc, ctx);
    }
    --ctx->depth;
    return status;
}

}  // namespace

// On success *result is either owned or an object inside a cache slot. The caller may free owned,
// but must not free or change a result that differs from it.
PdfStatus BorrowObjByRefIn(List* xref, const PDFObj* ref, PDFObj* owned, PDFObj** result,
                           PdfProc* proc, PdfParseContext* ctx) {
    memset(owned, 0, sizeof *owned);
    *result = owned;
    const bool cached = ref->type == PDF_REFERENCE && ObjCacheUsable(xref, proc, ctx);
    const uint32_t number = ref->value.ref.number;
    const uint32_t generation = ref->value.ref.generation;
    if (cached) {
        if (PdfCacheSlot* slot = FindCachedObj(number, generation, proc)) {
            // Restores the flag saved with the object, so that GetStreamLengthIn and others decide
            // as they would after a fresh parse.
            ctx->depth_exceeded = slot->depth_exceeded != 0;
            *result = &slot->obj;
            return PDF_OK;
        }
    }
    PdfStatus status = ParseObjByRef(xref, ref, owned, proc, ctx);
    // Failures are not stored, so a later request reads the file again. When no slot is returned,
    // the result stays in owned.
    if (status == PDF_OK && cached) {
        if (PdfCacheSlot* slot =
                StoreCachedObj(number, generation, owned, ctx->depth_exceeded, proc))
            *result = &slot->obj;
    }
    return status;
}

PdfStatus GetObjByRefIn(List* xref, const PDFObj* ref, PDFObj* out, PdfProc* proc,
                        PdfParseContext* ctx) {
    PDFObj* found = nullptr;
    PdfStatus status = BorrowObjByRefIn(xref, ref, out, &found, proc, ctx);
    // With found equal to out, the object was parsed straight into the caller's storage and needs
    // no copy.
    if (status != PDF_OK || found == out) return status;
    // Callers own what they get: a copy of the cached object.
    return CopyPDFObj(out, found, proc);
}

PdfStatus GetObjByRef(List* xref, const PDFObj* ref, PDFObj* out, PdfProc* proc) {
    // Starts a new depth count, so it is for calls from outside a parse. Code already inside one
    // must pass its own context to GetObjByRefIn, or the limit would start over at each lookup.
    PdfParseContext ctx{0, false};
    return GetObjByRefIn(xref, ref, out, proc, &ctx);
}

PdfStatus Array2Rect(PDFObjList* list, int32_t rect[4], PdfProc* /*proc*/) {
    if (!list || list->count != 4 || !list->block) return PDF_ERR_MALFORMED;
    const auto* elements = static_cast<const PDFObj*>(list->block);
    for (int i = 0; i < 4; ++i) {
        // An element that is neither integer nor real leaves its rect entry as the caller set it,
        // so rect must hold values before the call.
        if (elements[i].type == PDF_INTEGER)
            rect[i] = elements[i].value.integer;
        else if (elements[i].type == PDF_REAL)
            rect[i] = RoundToInt(elements[i].value.real);
    }
    // The corners may come in either order: [100 700.5 50 20] is read as 100, 701, 50, 20 and
    // becomes 50, 20, 100, 701.
    return NormalizeRect(rect);
}

PdfStatus NormalizeRect(int32_t rect[4]) {
    if (rect[0] > rect[2]) {
        int32_t t = rect[0];
        rect[0] = rect[2];
        rect[2] = t;
    }
    if (rect[1] > rect[3]) {
        int32_t t = rect[1];
        rect[1] = rect[3];
        rect[3] = t;
    }
    return PDF_OK;
}

// Writes *length only on success. The sign is not checked here; ParseStreamBody rejects a negative
// length itself.
PdfStatus GetStreamLengthIn(PDFObj* stream, int32_t* length, PdfProc* proc, PdfParseContext* ctx) {
    PDFObj value;
    PdfStatus status = GetDictObjIn(stream, "Length", &value, proc, ctx);
    if (status != PDF_OK) {
        // A Length that led into a cycle is not retried under the misspelt
        // key: that would double the work at every level.
        if (ctx->depth_exceeded) return status;
        status = GetDictObjIn(stream, "Lenght", &value, proc, ctx);
        if (status != PDF_OK) return status;
    }
    if (value.type != PDF_INTEGER) {
        FreePDFObj(&value, proc);
        return PDF_ERR_STRUCTURE;
    }
    *length = value.value.integer;
    // The integer has to be taken out first, because FreePDFObj clears the whole object.
    FreePDFObj(&value, proc);
    return PDF_OK;
}

PdfStatus GetStreamLength(PDFObj* stream, int32_t* length, PdfProc* proc) {
    PdfParseContext ctx{0, false};
    return GetStreamLengthIn(stream, length, proc, &ctx);
}
