// The inspection items of VwGetInfo: what a host shows of the open document
// beside what it delivers (its structure, its font records, its
// cross-reference entries), and any stream object opened with its decoding
// layers behind an object shaped like a host I/O object.
#include <stddef.h>
#include <string.h>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/lifecycle/lifecycle.h"
#include "filters/pdf/lifecycle/sections.h"
#include "filters/pdf/objects/modern.h"
#include "filters/pdf/objects/objects.h"

namespace {

// The answer of StreamOpen to every call.
constexpr int32_t kStatusBadArgument = -2;
// Answered when the handle is not a live ObjectStream or has no top layer to pass the call to.
constexpr int32_t kStatusNotStream = -4;

// The record at `buffer` when the host's size word covers it.
template <typename Record>
Record* Item(void* buffer) {
    // The host must set the size word before the call, as it is read before anything is written. A
    // larger size is accepted; a smaller one gives null, and the item then answers 0 with the
    // record untouched.
    auto* r = static_cast<Record*>(buffer);
    return r->size >= sizeof(Record) ? r : nullptr;
}

// Fills as much of the record as the host's size word covers.
int32_t Document(VwDocumentInfo* host, PdfProc* proc) {
    const PdfResources& res = proc->res;
    // Built in a zeroed local record and copied at the end, so the assignments below need not ask
    // which fields a shorter host record has.
    VwDocumentInfo record{};
    VwDocumentInfo* out = &record;
    const uint32_t size = host->size;
    out->size = size;
    out->page_count = res.page_count;
    out->version = res.version;
    out->flags = (res.encrypted ? VW_DOCUMENT_ENCRYPTED : 0) |
                 (res.modern.repaired ? VW_DOCUMENT_REPAIRED : 0);
    out->font_count = res.font_cache.count;
    out->xref_count = res.xref.count;
    out->offset_correction = res.offset_correction;
    out->metadata[0] = res.metadata[0];
    out->metadata[1] = res.metadata[1];
    // Copies the smaller of the two sizes. A host whose record ends where metadata begins gets
    // everything before it, and one with a larger record keeps its extra bytes as they were. The
    // size word it gets back is its own.
    memcpy(host, &record, size < sizeof record ? size : sizeof record);
    return 1;
}

// A name's text into `out` (cut to fit), "" for any other object.
void CopyName(PDFObj* name, char* out, size_t size) {
    // The size must be at least 1, since the first byte is written in every case.
    const char* text = name->type == PDF_NAME ? PDFObjText(name) : nullptr;
    out[0] = 0;
    if (text) {
        strncpy(out, text, size - 1);
        // strncpy leaves a text that it had to cut without a terminator, so the last byte is set
        // by hand.
        out[size - 1] = 0;
    }
}

// PDF_FONT_* of a Subtype name, 0 for another.
uint32_t SubtypeOf(PDFObj* subtype) {
    static const struct {
        const char* name;
        uint32_t type;
    } kTypes[] = {{"Type0", PDF_FONT_TYPE0},       {"Type1", PDF_FONT_TYPE1},
                  {"MMType1", PDF_FONT_MMTYPE1},   {"Type3", PDF_FONT_TYPE3},
                  {"TrueType", PDF_FONT_TRUETYPE}, {"CIDFontType0", PDF_FONT_CID0},
                  {"CIDFontType2", PDF_FONT_CID2}};
    // The text stays null for anything but a name, and the loop then matches nothing and falls
    // through to 0. Matching is exact, including case.
    const char* text = subtype->type == PDF_NAME ? PDFObjText(subtype) : nullptr;
    for (const auto& t : kTypes)
        if (text && strcmp(text, t.name) == 0) return t.type;
    return 0;
}

// VW_FONT_PROGRAM_* of a font descriptor.
uint32_t ProgramOf(PDFObj* descriptor, PdfProc* proc) {
    // Both objects start zeroed because they are freed at the end on every path, also when neither
    // was read.
    PDFObj file{}, subtype{};
    uint32_t program = VW_FONT_PROGRAM_NONE;
    // The first key present decides: a descriptor with both FontFile and FontFile2 is reported as
    // Type 1.
    if (IsDictEntryPresent(descriptor, "FontFile", proc) == PDF_OK) {
        program = VW_FONT_PROGRAM_TYPE1;
    } else if (IsDictEntryPresent(descriptor, "FontFile2", proc) == PDF_OK) {
        program = VW_FONT_PROGRAM_TRUETYPE;
    } else if (IsDictEntryPresent(descriptor, "FontFile3", proc) == PDF_OK) {
        // Stands as the answer when the stream or its Subtype cannot be read, or when the Subtype
        // is none of the three names below.
        program = VW_FONT_PROGRAM_OTHER;
        if (GetDictObj(descriptor, "FontFile3", &file, proc) == PDF_OK &&
            GetDictObj(&file, "Subtype", &subtype, proc) == PDF_OK && subtype.type == PDF_NAME) {
            const char* text = PDFObjText(&subtype);
            if (strcmp(text, "Type1C") == 0) program = VW_FONT_PROGRAM_TYPE1C;
            if (strcmp(text, "CIDFontType0C") == 0) program = VW_FONT_PROGRAM_CID_TYPE0C;
            if (strcmp(text, "OpenType") == 0) program = VW_FONT_PROGRAM_OPENTYPE;
        }
    }
    FreePDFObj(&subtype, proc);
    FreePDFObj(&file, proc);
    return program;
}

// How the font dictionary of record `r` is written: Subtype (a Type 0
// font's descendant's), program, BaseFont and Encoding. The file position
// is kept, so the call may come between any two output calls.
void ReadFontFile(const FontRecord& r, VwFontFileInfo* out, PdfProc* proc) {
    // Object number 0 is never a real object in a PDF, so here it marks a record without a font
    // dictionary to read. The cached type is then all there is to report, and the names stay as
    // the caller zeroed them.
    if (r.font_obj[0] == 0) {
        out->subtype = r.font_type == PDF_FONT_BASE14 ? uint32_t{PDF_FONT_TYPE1} : r.font_type;
        if (r.font_type == PDF_FONT_TYPE3) out->program = VW_FONT_PROGRAM_TYPE3;
        return;
    }
    // Declared ahead of the first read so that it spans all the file access below.
    KeptFilePosition kept(proc->res.file);
    PDFObj ref{}, font{}, descriptor{}, descendants{}, descendant{}, subtype{}, base{}, encoding{},
        base_encoding{};
    // A reference put together by hand from the cached number and generation, so that the font is
    // looked up like any other indirect object.
    ref.type = PDF_REFERENCE;
    ref.value.ref.number = r.font_obj[0];
    ref.value.ref.generation = r.font_obj[1];
    if (GetObjByRef(&proc->res.xref, &ref, &font, proc) == PDF_OK) {
        // The dictionary that holds Subtype and FontDescriptor: the font itself, or the descendant
        // of a Type 0 font. BaseFont and Encoding are read from the font in both cases. If the
        // descendant cannot be read, the font stays the holder and its own Subtype is reported.
        PDFObj* holder = &font;
        if (GetDictObj(&font, "DescendantFonts", &descendants, proc) == PDF_OK &&
            descendants.type == PDF_ARRAY) {
            PDFObjList* list = PDFObjArray(&descendants);
            if (list && list->count == 1 &&
                GetObjByRef(&proc->res.xref, static_cast<PDFObj*>(list->block), &descendant,
                            proc) == PDF_OK)
                holder = &descendant;
        }
        if (GetDictObj(holder, "Subtype", &subtype, proc) == PDF_OK)
            out->subtype = SubtypeOf(&subtype);
        if (GetDictObj(&font, "BaseFont", &base, proc) == PDF_OK)
            CopyName(&base, out->base_font, sizeof out->base_font);
        if (GetDictObj(&font, "Encoding", &encoding, proc) == PDF_OK) {
            // An encoding dictionary is reported by its BaseEncoding name and by whether it has
            // Differences; without a BaseEncoding the name stays empty. A plain name is copied as
            // it is.
            if (encoding.type == PDF_DICTIONARY) {
                out->differences = IsDictEntryPresent(&encoding, "Differences", proc) == PDF_OK;
                if (GetDictObj(&encoding, "BaseEncoding", &base_encoding, proc) == PDF_OK)
                    CopyName(&base_encoding, out->encoding, sizeof out->encoding);
            } else {
                CopyName(&encoding, out->encoding, sizeof out->encoding);
            }
        }
        // The glyphs of a Type 3 font are content streams within the font itself, so no descriptor
        // is searched for a font file.
        if (out->subtype == PDF_FONT_TYPE3)
            out->program = VW_FONT_PROGRAM_TYPE3;
        else if (GetDictObj(holder, "FontDescriptor", &descriptor, proc) == PDF_OK)
            out->program = ProgramOf(&descriptor, proc);
    }
    // Every object that may have been read is listed, whichever branches ran; those never filled
    // are still zeroed. The reference is left out because it was only built here from two numbers.
    PDFObj* held[] = {&base_encoding, &encoding,   &base,        &subtype,
                      &descriptor,    &descendant, &descendants, &font};
    for (PDFObj* o : held) FreePDFObj(o, proc);
}

// The id the font was declared to the host under, 0 when it was not.
uint32_t DeclaredId(const FontRecord& r, const PdfProc* proc) {
    const PdfDocFields& doc = proc->doc.f;
    if (r.font_obj[0] == 0) return 0;
    // The loop is bounded by the array size as well as by the count, because VwSetData overwrites
    // these document fields with bytes from the host and the count may then exceed the array. The
    // id follows from the position: a match at entry 3 gives PDF_FONT_ID_BASE + 3.
    for (uint16_t i = 0; i < doc.declared_font_count && i < PDF_DECLARED_FONTS; ++i)
        if (doc.declared_fonts[i].number == r.font_obj[0] &&
            doc.declared_fonts[i].generation == r.font_obj[1])
            return PDF_FONT_ID_BASE + i;
    return 0;
}

// Answers 0 without writing when there is no cache or the index is past its end. Otherwise the
// cached record is copied out and the font dictionary is read for what the cache lacks.
int32_t Font(VwFontInfo* out, PdfProc* proc) {
    const List& cache = proc->res.font_cache;
    const auto* records = static_cast<const FontRecord*>(cache.block);
    if (!records || out->index >= cache.count) return 0;
    const FontRecord& record = records[out->index];
    out->record = record;
    // A scratch record, zeroed because ReadFontFile fills only what it finds. Just its program is
    // used, so a Type 3 font counts as embedded too.
    VwFontFileInfo file{};
    ReadFontFile(record, &file, proc);
    out->embedded = file.program != VW_FONT_PROGRAM_NONE ? 1 : 0;
    out->font_id = DeclaredId(record, proc);
    return 1;
}

int32_t FontFile(VwFontFileInfo* out, PdfProc* proc) {
    const List& cache = proc->res.font_cache;
    const auto* records = static_cast<const FontRecord*>(cache.block);
    if (!records || out->index >= cache.count) return 0;
    // Saved because the record carries the host's input as well as the answer, and the memset
    // below wipes both.
    const uint32_t size = out->size, index = out->index;
    memset(out, 0, sizeof *out);
    out->size = size;
    out->index = index;
    ReadFontFile(records[index], out, proc);
    return 1;
}

// Entry `i` of a box array as a number; false for another object.
bool BoxNumber(PDFObjList* list, uint32_t i, double* out) {
    // The caller must have checked that the block exists and that i is below the list's count. On
    // false, the output is left as it was.
    const PDFObj& o = static_cast<const PDFObj*>(list->block)[i];
    if (o.type == PDF_INTEGER)
        *out = o.value.integer;
    else if (o.type == PDF_REAL)
        *out = o.value.real;
    else
        return false;
    return true;
}

// The box of `key` (inherited) normalised into box; false when the page
// has no usable one.
bool PageBox(PDFObj* page, const char* key, double box[4], PdfProc* proc) {
    PDFObj array{};
    bool ok = GetInheritDictObj(page, key, &array, proc) == PDF_OK && array.type == PDF_ARRAY;
    // All four numbers are read here before box is touched, so an array with one bad entry leaves
    // the caller's box unchanged.
    double v[4] = {};
    if (ok) {
        PDFObjList* list = PDFObjArray(&array);
        ok = list && list->count == 4 && list->block;
        for (uint32_t i = 0; ok && i < 4; ++i) ok = BoxNumber(list, i, &v[i]);
        // Releases the array taken by PDFObjArray, also when its count or an entry was refused,
        // and before the object is freed.
        if (list) UnlockPDFObj(&array);
    }
    FreePDFObj(&array, proc);
    if (!ok) return false;
    // A box may be written from any two opposite corners. For 612 792 0 0 this gives 0 0 612 792:
    // the smaller x and y first, then the larger.
    box[0] = v[0] < v[2] ? v[0] : v[2];
    box[1] = v[1] < v[3] ? v[1] : v[3];
    box[2] = v[0] < v[2] ? v[2] : v[0];
    box[3] = v[1] < v[3] ? v[3] : v[1];
    return true;
}

// The index counts from 0. A page that exists by count but whose object cannot be read still
// answers 1, with boxes, flags and rotation all 0.
int32_t Page(VwPageInfo* out, PdfProc* proc) {
    if (out->index >= proc->res.page_count) return 0;
    const uint32_t size = out->size, index = out->index;
    memset(out, 0, sizeof *out);
    out->size = size;
    out->index = index;
    KeptFilePosition kept(proc->res.file);
    PDFObj page{}, rotate{};
    if (GetPageObj(&page, index, proc) == PDF_OK) {
        // US Letter in points, 8.5 by 11 inches at 72 to the inch, used when the page has no
        // usable MediaBox.
        static const double kLetter[4] = {0, 0, 612, 792};
        if (!PageBox(&page, "MediaBox", out->media_box, proc))
            memcpy(out->media_box, kLetter, sizeof kLetter);
        // Read after the media box because that is its fallback. The flag lets the host tell a
        // crop box of the page's own from the copied one.
        if (PageBox(&page, "CropBox", out->crop_box, proc))
            out->flags |= VW_PAGE_HAS_CROP_BOX;
        else
            memcpy(out->crop_box, out->media_box, sizeof out->crop_box);
        if (GetInheritDictObj(&page, "Rotate", &rotate, proc) == PDF_OK &&
            rotate.type == PDF_INTEGER) {
            // The remainder keeps the sign of the value in C++, so -90 stays -90 and becomes 270
            // on the next line, while 450 gives 90. The result lies in 0 to 359 and is not forced
            // to a multiple of 90.
            int32_t r = rotate.value.integer % 360;
            out->rotate = r < 0 ? r + 360 : r;
        }
    }
    FreePDFObj(&rotate, proc);
    FreePDFObj(&page, proc);
    return 1;
}

// The object number is the index into the table, so a number equal to the count is already
// refused.
int32_t XrefEntryInfo(VwXrefInfo* out, PdfProc* proc) {
    const List& table = proc->res.xref;
    const auto* entries = static_cast<const XrefEntry*>(table.block);
    if (!entries || out->number >= table.count) return 0;
    const XrefEntry& e = entries[out->number];
    // Any in_use value other than these two is reported as free. Offset and generation are copied
    // as stored, whatever the kind.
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
    // Points to the object itself while it is open; FromHandle compares it and StreamClose clears
    // it.
    ObjectStream* self;
    PdfProc* proc;
    // Owned by this object from the moment OpenObject stores it, and closed by StreamClose.
    StreamRecord layers;
};

// The cast holds because io is the first member. An object whose self word does not point back to
// it is refused, and each routine below then has its own answer.
ObjectStream* FromHandle(VwIo* io) {
    auto* s = reinterpret_cast<ObjectStream*>(io);
    return (s && s->self == s) ? s : nullptr;
}

// The layers are closed first, as that needs the proc kept in the block, and the block is freed
// last. Block and proc belong to the document, so the host has to close the stream while the
// document is still open. An unrecognised handle answers 0.
int32_t StreamClose(VwIo* io) {
    ObjectStream* s = FromHandle(io);
    if (!s) return 0;
    CloseStream(&s->layers, s->proc);
    s->self = nullptr;
    PdfFree(s->proc, s);
    return 0;
}

// Count and got go straight to the top layer, so a short read is answered in that layer's own way.
// Unlike in PDFSpecialRead, got does not select anything on entry.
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
    // getinfo is the one layer routine tested for null before it is called.
    if (!s || !s->layers.top || !s->layers.top->getinfo) return kStatusNotStream;
    return s->layers.top->getinfo(s->layers.top, id, buffer);
}

// The object is handed out already open, so opening it through its own table is refused.
int32_t StreamOpen(VwIo**, int32_t, void*, int32_t) {
    return kStatusBadArgument;
}

// Answers 1 even when nothing could be opened: the host has to look at result, with status giving
// the reason, before it uses io.
int32_t OpenObject(VwObjectStream* out, PdfProc* proc) {
    // Preset so that every way out before the end, a bail-out included, leaves a null stream and a
    // failing result.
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
    // When the lookup fails, only status is set below and the preset result of not found stands.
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
        // An open that succeeds without a top layer counts as a failure too; the host then gets
        // VW_OBJECT_CANNOT_OPEN with PDF_OK as the status.
        const bool opened = status == PDF_OK && layers.top;
        auto* s =
            opened ? static_cast<ObjectStream*>(PdfCalloc(proc, sizeof(ObjectStream))) : nullptr;
        if (!s) {
            // Reached both when the open failed and when the layers opened but the block could not
            // be allocated. Only the second case is reported as a memory error.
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
            // The copy hands the layers over to the object; the local record must not be closed
            // after this.
            s->layers = layers;
            out->io = &s->io;
            out->result = VW_OBJECT_OPENED;
        }
    }
    // Freed on success as well, so the stream handed out lives on after the object it was opened
    // from.
    FreePDFObj(&obj, proc);
    return 1;
}

}  // namespace

// Takes every id that VwGetInfo does not answer itself. 1 means the record was filled in; 0 means
// an unknown id, a record too small, a missing buffer or proc, or an index out of range.
int32_t InspectDocument(void* buffer, int32_t id, PdfProc* proc) {
    if (!buffer || !proc) return 0;
    switch (id) {
        // The one item that does not go through Item, because it accepts a record shorter than the
        // current one.
        case VW_INFO_DOCUMENT:
            // Hosts built before `metadata` pass the smaller record.
            if (static_cast<uint32_t*>(buffer)[0] >= offsetof(VwDocumentInfo, metadata))
                return Document(static_cast<VwDocumentInfo*>(buffer), proc);
            return 0;
        case VW_INFO_FONT:
            if (auto* r = Item<VwFontInfo>(buffer)) return Font(r, proc);
            return 0;
        case VW_INFO_FONT_FILE:
            if (auto* r = Item<VwFontFileInfo>(buffer)) return FontFile(r, proc);
            return 0;
        case VW_INFO_PAGE:
            if (auto* r = Item<VwPageInfo>(buffer)) return Page(r, proc);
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
