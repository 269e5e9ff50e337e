// The object parser: arrays, dictionaries, streams and references built from
// tokens, with look-ahead on whole-window snapshots where a token decides
// what came before it ("stream" after a dictionary, "g R" after an integer).
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/objects/objects_internal.h"

namespace {

struct Owner {
    uint32_t number;
    uint32_t generation;
};

// A token belonging to the indirect object being read.
PdfStatus ReadToken(PDFObj* token, InputStream* stream, Owner owner, PdfProc* proc) {
    memset(token, 0, sizeof *token);
    token->obj_number = owner.number;
    token->obj_generation = owner.generation;
    return GetPDFToken(token, stream, proc);
}

PdfStatus Fail(PDFObj* obj, PdfStatus status, PdfProc* proc) {
    FreePDFObj(obj, proc);
    return status;
}

PdfStatus MakeContainer(PDFObj* obj, uint32_t type, Owner owner, PdfProc* proc) {
    PdfStatus status = InitPDFObj(obj, type, proc);
    obj->obj_number = owner.number;
    obj->obj_generation = owner.generation;
    return status;
}

PdfStatus ParseFromToken(PDFObj* obj, PDFObj* token, InputStream* stream, Owner owner,
                         PdfProc* proc, PdfParseContext* ctx);

PdfStatus ParseArray(PDFObj* obj, InputStream* stream, Owner owner, PdfProc* proc,
                     PdfParseContext* ctx) {
    PdfStatus status = MakeContainer(obj, PDF_ARRAY, owner, proc);
    if (status != PDF_OK) return Fail(obj, status, proc);
    for (;;) {
        // The token that closes the array, or the first of its next element.
        PDFObj token;
        status = ReadToken(&token, stream, owner, proc);
        if (status != PDF_OK || PdfIsKeyword(&token, "]")) {
            FreePDFObj(&token, proc);
            return status == PDF_OK ? PDF_OK : Fail(obj, status, proc);
        }
        const uint32_t after_token = IOGetInputStreamPos(stream);
        PDFObj element;
        memset(&element, 0, sizeof element);
        element.obj_number = owner.number;
        element.obj_generation = owner.generation;
        status = ParseFromToken(&element, &token, stream, owner, proc, ctx);
        if (status == PDF_OK) {
            status = AddElementToPDFObjList(PDFObjArray(obj), &element, proc);
            FreePDFObj(&element, proc);
        }
        if (status != PDF_OK) {
            // A failed element leaves the stream after its first token.
            if (after_token <= INT32_MAX)
                IOSetInputStreamPos(stream, static_cast<int32_t>(after_token));
            return Fail(obj, status, proc);
        }
    }
}

// After "stream": white space up to a line end, then one CR, CR LF or LF.
void SkipStreamLineEnd(InputStream* stream) {
    uint8_t c = 0;
    // NUL is not white space here: it may be the first byte of the data.
    while (IOLookChar(stream, &c) == PDF_OK && (c == ' ' || c == '\t' || c == '\v' || c == '\f'))
        IOGetChar(stream, &c);
    if (IOLookChar(stream, &c) != PDF_OK) return;
    if (c == '\n') {
        IOGetChar(stream, &c);
    } else if (c == '\r') {
        IOGetChar(stream, &c);
        if (IOLookChar(stream, &c) == PDF_OK && c == '\n') IOGetChar(stream, &c);
    }
}

// Reads the token at offset; *found tells whether it is "endstream".
PdfStatus EndstreamAt(InputStream* stream, int64_t offset, Owner owner, PdfProc* proc,
                      bool* found) {
    *found = false;
    if (offset < 0 || offset > INT32_MAX) return PDF_OK;
    PdfStatus status = IOSetInputStreamPos(stream, static_cast<int32_t>(offset));
    if (status != PDF_OK) return status;
    PDFObj token;
    status = ReadToken(&token, stream, owner, proc);
    *found = status == PDF_OK && PdfIsKeyword(&token, "endstream");
    FreePDFObj(&token, proc);
    return status;
}

// The dictionary in obj is followed by "stream": find its data and end.
PdfStatus ParseStreamBody(PDFObj* obj, InputStream* stream, Owner owner, PdfProc* proc,
                          PdfParseContext* ctx) {
    SkipStreamLineEnd(stream);
    uint32_t data_offset = IOGetInputStreamPos(stream);
    int32_t length = 0;
    PdfStatus status = GetStreamLengthIn(obj, &length, proc, ctx);
    if (status != PDF_OK) return status;
    if (length < 0) return PDF_ERR_MALFORMED;
    bool found = false;
    status = EndstreamAt(stream, static_cast<int64_t>(data_offset) + length, owner, proc, &found);
    if (status != PDF_OK) return status;
    if (!found) {
        // A Length of half the real size is a known writer fault.
        status = EndstreamAt(stream, static_cast<int64_t>(data_offset) + 2 * int64_t{length}, owner,
                             proc, &found);
        if (status != PDF_OK) return status;
        if (!found) return PDF_ERR_MALFORMED;
    }
    void* block = PdfRealloc(proc, obj->block, sizeof(PDFStreamBlock));
    if (!block) return PDF_ERR_MEMORY;
    obj->block = block;
    obj->value.data = block;
    obj->lock = 0;
    static_cast<PDFStreamBlock*>(block)->data_offset = data_offset;
    // The object number and generation stay: they select the key that
    // decrypts the data of an encrypted document.
    obj->type = PDF_STREAM;
    return PDF_OK;
}

PdfStatus ParseDictionary(PDFObj* obj, InputStream* stream, Owner owner, PdfProc* proc,
                          PdfParseContext* ctx) {
    PDFObj key;
    PdfStatus status = ReadToken(&key, stream, owner, proc);
    if (status != PDF_OK) {
        FreePDFObj(&key, proc);
        return Fail(obj, status, proc);
    }
    status = MakeContainer(obj, PDF_DICTIONARY, owner, proc);
    if (status != PDF_OK) {
        FreePDFObj(&key, proc);
        return Fail(obj, status, proc);
    }
    while (key.type == PDF_NAME) {
        PDFObj value;
        memset(&value, 0, sizeof value);
        value.obj_number = owner.number;
        value.obj_generation = owner.generation;
        status = ParsePDFObjIn(&value, stream, proc, ctx);
        if (status == PDF_OK)
            status = AddElementToPDFDictEntryList(PDFObjDict(obj), PDFObjText(&key), &value, proc);
        FreePDFObj(&value, proc);
        FreePDFObj(&key, proc);
        if (status != PDF_OK) return Fail(obj, status, proc);
        status = ReadToken(&key, stream, owner, proc);
        if (status != PDF_OK) {
            FreePDFObj(&key, proc);
            return Fail(obj, status, proc);
        }
    }
    bool closed = PdfIsKeyword(&key, ">>");
    FreePDFObj(&key, proc);
    if (!closed) return Fail(obj, PDF_ERR_SYNTAX, proc);

    // The look-ahead on a snapshot is taken only when "stream" may follow.
    if (PdfSurelyNoStreamKeyword(stream)) return PDF_OK;
    InputStream after;
    CopyInputStreamContent(&after, stream);
    PDFObj look;
    status = ReadToken(&look, &after, owner, proc);
    bool is_stream = status == PDF_OK && PdfIsKeyword(&look, "stream");
    FreePDFObj(&look, proc);
    if (!is_stream) return PDF_OK;
    CopyInputStreamContent(stream, &after);
    status = ParseStreamBody(obj, stream, owner, proc, ctx);
    if (status != PDF_OK) return Fail(obj, status, proc);
    return PDF_OK;
}

// An integer may start a reference "n g R". The look-ahead on a snapshot is
// taken only when the bytes in the window leave that open.
void ParseIntegerOrReference(PDFObj* obj, InputStream* stream, Owner owner, PdfProc* proc) {
    if (PdfSurelyNoGenerationAndR(stream)) return;
    InputStream ahead;
    CopyInputStreamContent(&ahead, stream);
    PDFObj generation, r;
    memset(&r, 0, sizeof r);
    PdfStatus status = ReadToken(&generation, &ahead, owner, proc);
    bool reference = false;
    if (status == PDF_OK && generation.type == PDF_INTEGER) {
        status = ReadToken(&r, &ahead, owner, proc);
        reference = status == PDF_OK && PdfIsKeyword(&r, "R");
    }
    if (reference) {
        uint32_t number = static_cast<uint32_t>(obj->value.integer);
        obj->type = PDF_REFERENCE;
        obj->value.ref.number = number;
        obj->value.ref.generation = static_cast<uint32_t>(generation.value.integer);
        CopyInputStreamContent(stream, &ahead);
    }
    FreePDFObj(&generation, proc);
    FreePDFObj(&r, proc);
}

// The object whose first token, already read, is in token (which is
// consumed).
PdfStatus ParseFromToken(PDFObj* obj, PDFObj* token, InputStream* stream, Owner owner,
                         PdfProc* proc, PdfParseContext* ctx) {
    bool array = PdfIsKeyword(token, "[");
    bool dictionary = !array && PdfIsKeyword(token, "<<");
    if (array || dictionary) {
        FreePDFObj(token, proc);
        if (ctx->depth >= kPdfMaxObjectDepth) {
            ctx->depth_exceeded = true;
            return Fail(obj, kPdfStatusTooDeep, proc);
        }
        ++ctx->depth;
        PdfStatus status = array ? ParseArray(obj, stream, owner, proc, ctx)
                                 : ParseDictionary(obj, stream, owner, proc, ctx);
        --ctx->depth;
        if (status != PDF_OK) return status;
    } else {
        MovePDFObj(obj, token, proc);
        if (obj->type == PDF_INTEGER) ParseIntegerOrReference(obj, stream, owner, proc);
    }
    UnlockPDFObj(obj);
    return PDF_OK;
}

}  // namespace

PdfStatus ParsePDFObjIn(PDFObj* obj, InputStream* stream, PdfProc* proc, PdfParseContext* ctx) {
    Owner owner{obj->obj_number, obj->obj_generation};
    PDFObj token;
    PdfStatus status = ReadToken(&token, stream, owner, proc);
    if (status != PDF_OK) {
        FreePDFObj(&token, proc);
        return Fail(obj, status, proc);
    }
    return ParseFromToken(obj, &token, stream, owner, proc, ctx);
}

PdfStatus GetPDFObj(PDFObj* obj, InputStream* stream, PdfProc* proc) {
    PdfParseContext ctx{0, false};
    return ParsePDFObjIn(obj, stream, proc, &ctx);
}
