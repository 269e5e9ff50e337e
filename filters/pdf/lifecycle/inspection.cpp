// The inspection items of VwGetInfo: what a host shows of the open document
// beside what it delivers (its structure, its font records, its
// cross-reference entries), and any stream object opened with its decoding
// layers behind an object shaped like a host I/O object.
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/lifecycle/sections.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/objects.h"

namespace {

constexpr int32_t kStatusBadArgument = -2;
constexpr int32_t kStatusNotStream = -4;

// The record at `buffer` when the host's size word covers it.
template <typename Record>
Record* Item(void* buffer) {
    auto* r = static_cast<Record*>(buffer);
    return r->size >= sizeof(Record) ? r : nullptr;
}

int32_t Document(VwDocumentInfo* out, PdfProc* proc) {
    const PdfResources& res = proc->res;
    const uint32_t size = out->size;
    memset(out, 0, sizeof *out);
    out->size = size;
    out->page_count = res.page_count;
    out->version = res.version;
    out->flags = (res.encrypted ? VW_DOCUMENT_ENCRYPTED : 0) |
                 (res.modern.repaired ? VW_DOCUMENT_REPAIRED : 0);
    out->font_count = res.font_cache.count;
    out->xref_count = res.xref.count;
    out->offset_correction = res.offset_correction;
    return 1;
}

bool HasKey(PDFObj* dict, const char* key, PdfProc* proc) {
    return IsDictEntryPresent(dict, key, proc) == PDF_OK;
}

// Whether the font object carries its glyphs: a font file in its descriptor
// (or its descendant's), or glyph procedures for a Type 3 font. The file
// position is kept, so the call may come between any two output calls.
bool IsEmbedded(const FontRecord& r, PdfProc* proc) {
    if (r.font_type == PDF_FONT_TYPE3) return true;
    if (r.font_obj[0] == 0) return false;
    VwIo* file = proc->res.file;
    int32_t position = file ? VwBlockTell(file) : 0;
    PDFObj ref{}, font{}, descriptor{}, descendants{}, descendant{};
    ref.type = PDF_REFERENCE;
    ref.value.ref.number = r.font_obj[0];
    ref.value.ref.generation = r.font_obj[1];
    bool embedded = false;
    if (GetObjByRef(&proc->res.xref, &ref, &font, proc) == PDF_OK) {
        PDFObj* holder = &font;
        if (GetDictObj(&font, "DescendantFonts", &descendants, proc) == PDF_OK &&
            descendants.type == PDF_ARRAY) {
            PDFObjList* list = PDFObjArray(&descendants);
            if (list && list->count == 1 &&
                GetObjByRef(&proc->res.xref, static_cast<PDFObj*>(list->block), &descendant,
                            proc) == PDF_OK)
                holder = &descendant;
        }
        if (GetDictObj(holder, "FontDescriptor", &descriptor, proc) == PDF_OK)
            embedded = HasKey(&descriptor, "FontFile", proc) ||
                       HasKey(&descriptor, "FontFile2", proc) ||
                       HasKey(&descriptor, "FontFile3", proc);
    }
    FreePDFObj(&descriptor, proc);
    FreePDFObj(&descendant, proc);
    FreePDFObj(&descendants, proc);
    FreePDFObj(&font, proc);
    if (file) VwBlockSeek(file, position, 0);
    return embedded;
}

// The id the font was declared to the host under, 0 when it was not.
uint32_t DeclaredId(const FontRecord& r, const PdfProc* proc) {
    const PdfDocFields& doc = proc->doc.f;
    if (r.font_obj[0] == 0) return 0;
    for (uint16_t i = 0; i < doc.declared_font_count && i < PDF_DECLARED_FONTS; ++i)
        if (doc.declared_fonts[i].number == r.font_obj[0] &&
            doc.declared_fonts[i].generation == r.font_obj[1])
            return PDF_FONT_ID_BASE + i;
    return 0;
}

int32_t Font(VwFontInfo* out, PdfProc* proc) {
    const List& cache = proc->res.font_cache;
    const auto* records = static_cast<const FontRecord*>(cache.block);
    if (!records || out->index >= cache.count) return 0;
    const FontRecord& record = records[out->index];
    out->record = record;
    out->embedded = IsEmbedded(record, proc) ? 1 : 0;
    out->font_id = DeclaredId(record, proc);
    return 1;
}

int32_t XrefEntryInfo(VwXrefInfo* out, PdfProc* proc) {
    const List& table = proc->res.xref;
    const auto* entries = static_cast<const XrefEntry*>(table.block);
    if (!entries || out->number >= table.count) return 0;
    const XrefEntry& e = entries[out->number];
    out->kind = e.in_use == 1                     ? VW_XREF_IN_FILE
                : e.in_use == PDF_XREF_COMPRESSED ? VW_XREF_IN_OBJECT_STREAM
                                                  : VW_XREF_FREE;
    out->offset = e.offset;
    out->generation = e.generation;
    return 1;
}

// ---- A stream object behind an I/O object -----------------------------------

struct ObjectStream {
    VwIo io;  // must stay first: the object is its own handle
    ObjectStream* self;
    PdfProc* proc;
    StreamRecord layers;
};

ObjectStream* FromHandle(VwIo* io) {
    auto* s = reinterpret_cast<ObjectStream*>(io);
    return (s && s->self == s) ? s : nullptr;
}

int32_t StreamClose(VwIo* io) {
    ObjectStream* s = FromHandle(io);
    if (!s) return 0;
    CloseStream(&s->layers, s->proc);
    s->self = nullptr;
    PdfFree(s->proc, s);
    return 0;
}

int32_t StreamRead(VwIo* io, void* buffer, uint32_t count, uint32_t* got) {
    ObjectStream* s = FromHandle(io);
    if (!s || !s->layers.top) return kStatusNotStream;
    return s->layers.top->read(s->layers.top, buffer, count, got);
}

int32_t StreamSeek(VwIo* io, int32_t origin, int32_t offset) {
    ObjectStream* s = FromHandle(io);
    if (!s || !s->layers.top) return kStatusNotStream;
    return s->layers.top->seek(s->layers.top, origin, offset);
}

int32_t StreamTell(VwIo* io, uint32_t* position) {
    ObjectStream* s = FromHandle(io);
    if (!s || !s->layers.top) return kStatusNotStream;
    return s->layers.top->tell(s->layers.top, position);
}

int32_t StreamGetInfo(VwIo* io, int32_t id, void* buffer) {
    ObjectStream* s = FromHandle(io);
    if (!s || !s->layers.top || !s->layers.top->getinfo) return kStatusNotStream;
    return s->layers.top->getinfo(s->layers.top, id, buffer);
}

int32_t StreamOpen(VwIo**, int32_t, void*, int32_t) {
    return kStatusBadArgument;
}

int32_t OpenObject(VwObjectStream* out, PdfProc* proc) {
    out->io = nullptr;
    out->status = 0;
    out->result = VW_OBJECT_NOT_FOUND;
    if (!proc->res.file) {
        out->status = PDF_ERR_NOT_FOUND;
        return 1;
    }
    // The host's refused decoders, as the first section reads them.
    QueryRefusedDecoders(proc);
    PDFObj ref{}, obj{};
    ref.type = PDF_REFERENCE;
    ref.value.ref.number = out->number;
    ref.value.ref.generation = out->generation;
    PdfStatus status = GetObjByRef(&proc->res.xref, &ref, &obj, proc);
    StreamProps props{};
    if (status != PDF_OK) {
        out->status = status;
    } else if (obj.type != PDF_STREAM) {
        out->result = VW_OBJECT_NOT_A_STREAM;
    } else if ((status = GetStreamProp(&obj, &props, proc)) != PDF_OK) {
        out->result = VW_OBJECT_BAD_DICTIONARY;
        out->status = status;
    } else {
        // The layers first: a refused decoder bails out of the open.
        StreamRecord layers{};
        status = OpenStream(&props, &layers, proc->res.file, proc);
        const bool opened = status == PDF_OK && layers.top;
        auto* s =
            opened ? static_cast<ObjectStream*>(PdfCalloc(proc, sizeof(ObjectStream))) : nullptr;
        if (!s) {
            CloseStream(&layers, proc);
            out->result = VW_OBJECT_CANNOT_OPEN;
            out->status = opened ? PDF_ERR_MEMORY : status;
        } else {
            s->io.close = &StreamClose;
            s->io.read = &StreamRead;
            s->io.seek = &StreamSeek;
            s->io.tell = &StreamTell;
            s->io.getinfo = &StreamGetInfo;
            s->io.open = &StreamOpen;
            s->self = s;
            s->proc = proc;
            s->layers = layers;
            out->io = &s->io;
            out->result = VW_OBJECT_OPENED;
        }
    }
    FreePDFObj(&obj, proc);
    return 1;
}

}  // namespace

int32_t InspectDocument(void* buffer, int32_t id, PdfProc* proc) {
    if (!buffer || !proc) return 0;
    switch (id) {
        case VW_INFO_DOCUMENT:
            if (auto* r = Item<VwDocumentInfo>(buffer)) return Document(r, proc);
            return 0;
        case VW_INFO_FONT:
            if (auto* r = Item<VwFontInfo>(buffer)) return Font(r, proc);
            return 0;
        case VW_INFO_XREF_ENTRY:
            if (auto* r = Item<VwXrefInfo>(buffer)) return XrefEntryInfo(r, proc);
            return 0;
        case VW_INFO_OPEN_OBJECT:
            if (auto* r = Item<VwObjectStream>(buffer)) return OpenObject(r, proc);
            return 0;
        default:
            return 0;
    }
}
