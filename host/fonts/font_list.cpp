// The font listing: new records of the filter's font cache, taken between
// the calls that follow their reading.
#include "host/fonts/font_list.h"

#include <cstring>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"

namespace kord {

namespace {

bool HasKey(PDFObj* dict, const char* key, PdfProc* proc) {
    return IsDictEntryPresent(dict, key, proc) == PDF_OK;
}

// Whether the font object carries its glyphs: a font file in its descriptor
// (or its descendant's), or glyph procedures for a Type 3 font.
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

long DeclaredId(const FontRecord& r, const PdfProc* proc) {
    const PdfDocFields& doc = proc->doc.f;
    if (r.font_obj[0] == 0) return -1;
    for (uint16_t i = 0; i < doc.declared_font_count && i < PDF_DECLARED_FONTS; ++i)
        if (doc.declared_fonts[i].number == r.font_obj[0] &&
            doc.declared_fonts[i].generation == r.font_obj[1])
            return static_cast<long>(PDF_FONT_ID_BASE + i);
    return -1;
}

}  // namespace

void FontListSink::Opened(Document& doc, int32_t status, const VwOpenRecord&) {
    if (status == 0 && !doc.stopped()) doc_ = &doc;
}

void FontListSink::SectionType(uint32_t, uint32_t, uint32_t) {
    ++page_;
}

void FontListSink::PageGeometry(const PageGeometryRecord*) {
    TakeNew();
}

void FontListSink::Break(uint32_t, uint32_t) {
    TakeNew();
}

void FontListSink::TakeNew() {
    if (doc_ == nullptr) return;
    PdfProc* proc = doc_->proc();
    const ::List& cache = proc->res.font_cache;
    const auto* records = static_cast<const FontRecord*>(cache.block);
    for (; records && seen_ < cache.count; ++seen_) {
        FontRow row;
        row.page = page_;
        row.record = records[seen_];
        row.embedded = IsEmbedded(records[seen_], proc);
        row.font_id = DeclaredId(records[seen_], proc);
        output_(row);
    }
}

}  // namespace kord
