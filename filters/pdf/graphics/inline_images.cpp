// Inline images (BI … ID … EI), read straight from the decoded content
// stream: the dictionary up to ID becomes an image record whose data offset
// counts in the content stream, the data runs to the first "EI" followed by
// white space, and the content position moves past it.
#include <string.h>

#include "filters/pdf/graphics/color.h"
#include "filters/pdf/graphics/images.h"
#include "filters/pdf/interpreter/handlers.h"
#include "filters/pdf/objects/objects.h"

namespace {

constexpr uint32_t kChunk = 512;
constexpr uint32_t kMaxInlineDecode = 8;  // values 9 to 16 hold the content's properties
constexpr uint32_t kMaxMaskSamples = 0x200000;
constexpr PdfStatus kStatusNoInlineKey = 9;
constexpr PdfStatus kStatusLost = -10;

bool IsWhite(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool KeyIs(const char* key, const char* abbreviation, const char* name) {
    return strcmp(key, abbreviation) == 0 || strcmp(key, name) == 0;
}

// A positive integer value; false otherwise.
bool PositiveInt(const PDFObj* value, uint32_t* out) {
    if (value->type != PDF_INTEGER || value->value.integer < 1) return false;
    *out = static_cast<uint32_t>(value->value.integer);
    return true;
}

PdfStatus ReadInlineDecode(PDFObj* value, ImageRecord* record) {
    if (value->type != PDF_ARRAY) return PDF_ERR_MALFORMED;
    PDFObjList* list = PDFObjArray(value);
    if (!list) return PDF_ERR_MEMORY;
    PdfStatus status = PDF_OK;
    if (list->count < 2 || !LockList(list)) {
        status = PDF_ERR_MALFORMED;
    } else {
        auto* items = static_cast<PDFObj*>(list->data);
        for (uint32_t i = 0; i < list->count; ++i)
            if (items[i].type != PDF_INTEGER && items[i].type != PDF_REAL)
                status = PDF_ERR_MALFORMED;
        // More values than the record holds: the Decode entry is left out.
        if (status == PDF_OK && list->count <= kMaxInlineDecode) {
            for (uint32_t i = 0; i < list->count; ++i)
                record->d.decode[i] = PDFObjNumber(&items[i]);
            record->decode_flag = 1;
        }
        UnLockList(list);
    }
    UnlockPDFObj(value);
    return status;
}

// DecodeParms of an inline image. The image's filters have no decryption
// layer, so filter i takes block i: a dictionary belongs to the last filter,
// an array's elements to the filters at their positions.
void ApplyInlineDecodeParms(PDFObj* parms, StreamProps* props, PdfProc* proc) {
    if (props->filter_count == 0) return;
    if (parms->type == PDF_DICTIONARY) {
        const uint32_t last = props->filter_count - 1u;
        GetDecodeParms(parms, props->params[last], props->codes[last], proc);
        return;
    }
    if (parms->type != PDF_ARRAY) return;
    PDFObjList* list = PDFObjArray(parms);
    if (!list) return;
    if (list->count > 0 && LockList(list)) {
        auto* items = static_cast<PDFObj*>(list->data);
        for (uint32_t i = 0; i < list->count && i < props->filter_count; ++i)
            if (items[i].type == PDF_DICTIONARY)
                GetDecodeParms(&items[i], props->params[i], props->codes[i], proc);
        UnLockList(list);
    }
    UnlockPDFObj(parms);
}

// One key of the inline dictionary and its value.
PdfStatus ReadInlineEntry(const char* key, PDFObj* value, ImageRecord* record, PDFObj* parms,
                          const Shape* shape, PdfProc* proc) {
    if (KeyIs(key, "CS", "ColorSpace")) {
        if (value->type != PDF_NAME && value->type != PDF_ARRAY) return PDF_OK;
        DestroyColor(&record->cs, proc);
        PdfStatus status = GetColorSpaceInfo(value, &record->cs, proc);
        if (status != PDF_OK) return status;
        record->components = GetColorBPP(&record->cs, proc);
        return PDF_OK;
    }
    if (KeyIs(key, "IM", "ImageMask")) {
        if (value->type == PDF_BOOLEAN && value->value.boolean)
            return SetImageMaskColorSpace(record, shape, proc);
        return PDF_OK;
    }
    if (strcmp(key, "Mask") == 0 || strcmp(key, "SMask") == 0) {
        if (value->type == PDF_ARRAY)
            record->color_key = ColorKeyFromArray(value, record->components);
        return PDF_OK;
    }
    if (KeyIs(key, "W", "Width")) return PositiveInt(value, &record->width) ? 0 : PDF_ERR_MALFORMED;
    if (KeyIs(key, "H", "Height"))
        return PositiveInt(value, &record->height) ? 0 : PDF_ERR_MALFORMED;
    if (KeyIs(key, "BPC", "BitsPerComponent")) {
        uint32_t bits = 0;
        if (!PositiveInt(value, &bits)) return PDF_ERR_MALFORMED;
        record->bits = static_cast<uint16_t>(bits > 0xFFFF ? 0xFFFF : bits);
        return PDF_OK;
    }
    if (KeyIs(key, "I", "Interpolate")) {
        if (value->type == PDF_BOOLEAN && value->value.boolean) record->interpolate = 1;
        return PDF_OK;
    }
    if (KeyIs(key, "F", "Filter")) {
        record->data.filter_count = 0;
        memset(record->data.codes, 0, sizeof record->data.codes);
        return GetFilterArrayDirectly(value, &record->data, proc);
    }
    if (KeyIs(key, "D", "Decode")) return ReadInlineDecode(value, record);
    if (KeyIs(key, "DP", "DecodeParms")) {
        FreePDFObj(parms, proc);
        MovePDFObj(parms, value, proc);
        return PDF_OK;
    }
    // Intent and keys this reader does not use: the value is skipped.
    return PDF_OK;
}

// Reads the dictionary from the content position; on success the position
// is the first data byte.
PdfStatus ReadInlineDict(ImageRecord* record, const Shape* shape, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    InputStream in;
    memset(&in, 0, sizeof in);
    in.file = proc->res.content.top;
    in.cursor = in.end = in.buffer;
    if (!in.file || doc->stream_pos > INT32_MAX) return PDF_ERR_STRUCTURE;
    PdfStatus status = IOSetInputStreamPos(&in, static_cast<int32_t>(doc->stream_pos));
    PDFObj parms;
    memset(&parms, 0, sizeof parms);
    while (status == PDF_OK) {
        PDFObj token, value;
        memset(&token, 0, sizeof token);
        memset(&value, 0, sizeof value);
        status = GetPDFToken(&token, &in, proc);
        if (status != PDF_OK) break;
        if (token.type != PDF_NAME && token.type != PDF_KEYWORD) {
            FreePDFObj(&token, proc);
            status = kStatusNoInlineKey;
            break;
        }
        const bool is_name = token.type == PDF_NAME;
        const char* text = PDFObjText(&token);
        char key[32];
        strncpy(key, text ? text : "", sizeof key - 1);
        key[sizeof key - 1] = 0;
        UnlockPDFObj(&token);
        FreePDFObj(&token, proc);
        if (!is_name) {
            // ID ends the dictionary; the single white-space byte after it
            // belongs to the operator. Another keyword ends it where it is.
            if (strcmp(key, "ID") == 0) doc->stream_pos = IOGetInputStreamPos(&in) + 1;
            break;
        }
        status = GetPDFObj(&value, &in, proc);
        if (status == PDF_OK) status = ReadInlineEntry(key, &value, record, &parms, shape, proc);
        FreePDFObj(&value, proc);
        doc->stream_pos = IOGetInputStreamPos(&in);
    }
    if (status == PDF_OK) ApplyInlineDecodeParms(&parms, &record->data, proc);
    FreePDFObj(&parms, proc);
    return status;
}

// Finds the "E" of the first "EI" followed by white space (or ending the
// stream after white space), reading from `start`. 31 when there is none.
PdfStatus FindInlineEnd(uint32_t start, uint32_t* end, PdfProc* proc) {
    VwIo* content = proc->res.content.top;
    uint8_t chunk[kChunk];
    // The last two bytes of the previous chunk, and the byte before them,
    // carry matches across chunk boundaries.
    uint8_t prev[3] = {0, 0, 0};
    uint32_t held = 0;
    uint32_t position = start;
    for (;;) {
        uint32_t got = 0;
        if (content->read(content, chunk, kChunk, &got) != 0 || got == 0) {
            if (held >= 2 && prev[held - 2] == 'E' && prev[held - 1] == 'I' &&
                (held == 3 ? IsWhite(prev[0]) : position - 2 == start)) {
                *end = position - 2;
                return PDF_OK;
            }
            return PDF_ERR_END_OF_DATA;
        }
        if (got > kChunk) got = kChunk;
        for (uint32_t i = 0; i < got; ++i) {
            const uint8_t c = chunk[i];
            if (held >= 2 && prev[held - 2] == 'E' && prev[held - 1] == 'I' && IsWhite(c)) {
                *end = position + i - 2;
                return PDF_OK;
            }
            if (held < 3) {
                prev[held++] = c;
            } else {
                prev[0] = prev[1];
                prev[1] = prev[2];
                prev[2] = c;
            }
        }
        position += got;
    }
}

void SetInlineLength(uint32_t index, uint32_t length, PdfProc* proc) {
    List* images = &proc->res.images;
    if (index >= images->count || !LockList(images)) return;
    static_cast<ImageRecord*>(images->data)[index].data.length = length;
    UnLockList(images);
}

void DropLastImage(PdfProc* proc) {
    List* images = &proc->res.images;
    if (images->count == 0 || !LockList(images)) return;
    DestroyColor(&static_cast<ImageRecord*>(images->data)[images->count - 1].cs, proc);
    UnLockList(images);
    --images->count;
}

}  // namespace

PdfStatus GetInlineImgDictInfo(Shape* shape, PdfProc* proc) {
    ImageRecord record;
    memset(&record, 0, sizeof record);
    PdfStatus status = ReadInlineDict(&record, shape, proc);
    if (status != PDF_OK) {
        DestroyColor(&record.cs, proc);
        return status;
    }
    record.kind = PDF_IMAGE_PLAIN;
    record.d.inl.content = proc->res.content_props;
    record.data.data_offset = proc->doc.f.stream_pos;
    record.flip = ImageFlipFlag(&shape->saved.ctm);
    if (record.image_mask && static_cast<uint64_t>(record.width) * record.height > kMaxMaskSamples)
        record.image_mask = 0;
    return AddImgDictToList(&record, proc);
}

PdfStatus cmdBI(PDFObj*, uint8_t, Shape* shape, PdfProc* proc) {
    PdfDocFields* doc = &proc->doc.f;
    VwIo* content = proc->res.content.top;
    if (!content) return PDF_ERR_STRUCTURE;
    ImageRecord known;
    if (doc->embedded_counter < proc->res.images.count &&
        GetImageRecord(doc->embedded_counter, &known, proc)) {
        // Met before a restore: the record tells where the image ends.
        PutEmbeddedObj(shape, PDF_EMBEDDED_INLINE, doc->embedded_counter, proc);
        ++doc->embedded_counter;
        const uint64_t after = uint64_t{known.data.data_offset} + known.data.length + 2;
        if (after > INT32_MAX ||
            content->seek(content, VW_SEEK_SET, static_cast<int32_t>(after)) != 0)
            return kStatusLost;
        doc->stream_pos = static_cast<uint32_t>(after);
        return PDF_OK;
    }

    if (GetInlineImgDictInfo(shape, proc) != PDF_OK) return kStatusLost;
    const uint32_t index = proc->res.images.count - 1;
    const uint32_t data_offset = doc->stream_pos;
    if (data_offset > INT32_MAX ||
        content->seek(content, VW_SEEK_SET, static_cast<int32_t>(data_offset)) != 0)
        return PDF_ERR_STRUCTURE;
    uint32_t end = 0;
    PdfStatus status = FindInlineEnd(data_offset, &end, proc);
    if (status != PDF_OK) {
        // Inside a form reading goes on after the form: a record left behind
        // would be taken for the next image met.
        DropLastImage(proc);
        return status;
    }
    doc->stream_pos = end + 2;
    SetInlineLength(index, end - data_offset, proc);
    PutEmbeddedObj(shape, PDF_EMBEDDED_INLINE, doc->embedded_counter, proc);
    ++doc->embedded_counter;
    return PDF_OK;
}
