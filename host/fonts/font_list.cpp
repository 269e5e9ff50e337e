// The font listing: new records of the filter's font cache, read through its
// inspection items when the calls that follow their reading come.
#include "host/fonts/font_list.h"

#include <cstring>

namespace kord {

std::string FontTypeName(const FontRow& row) {
    const uint32_t program = row.file.program;
    const bool open_type = program == VW_FONT_PROGRAM_OPENTYPE;
    uint32_t type = row.file.subtype;
    if (type == 0)
        type = row.record.font_type == PDF_FONT_BASE14 ? uint32_t{PDF_FONT_TYPE1}
                                                       : row.record.font_type;
    switch (type) {
        case PDF_FONT_TYPE1:
        case PDF_FONT_MMTYPE1:
            if (program == VW_FONT_PROGRAM_TYPE1C) return "Type 1C";
            if (open_type) return "Type 1C (OT)";
            if (program == VW_FONT_PROGRAM_TRUETYPE) return "TrueType";
            return "Type 1";
        case PDF_FONT_TYPE3:
            return "Type 3";
        case PDF_FONT_TRUETYPE:
            return open_type ? "TrueType (OT)" : "TrueType";
        case PDF_FONT_CID0:
            if (program == VW_FONT_PROGRAM_CID_TYPE0C) return "CID Type 0C";
            if (open_type) return "CID Type 0C (OT)";
            return "CID Type 0";
        case PDF_FONT_CID2:
            return open_type ? "CID TrueType (OT)" : "CID TrueType";
        default:
            return "unknown";
    }
}

std::string FontEncodingName(const FontRow& row) {
    const VwFontFileInfo& f = row.file;
    if (row.record.font_type == PDF_FONT_TYPE0) return f.encoding[0] ? f.encoding : "Custom";
    if (f.differences) return "Custom";
    if (f.encoding[0]) {
        std::string name = f.encoding;
        const size_t n = std::strlen("Encoding");
        if (name.size() > n && name.compare(name.size() - n, n, "Encoding") == 0)
            name.resize(name.size() - n);
        return name;
    }
    if (f.program == VW_FONT_PROGRAM_TYPE3) return "Custom";
    // A TrueType font without an Encoding is read as WinAnsi, as pdffonts
    // names it, symbolic or not.
    if (f.subtype == PDF_FONT_TRUETYPE) return "WinAnsi";
    if (f.program != VW_FONT_PROGRAM_NONE) return "Builtin";
    const std::string name = f.base_font;
    if (name == "Symbol") return "Symbol";
    if (name == "ZapfDingbats") return "ZapfDingbats";
    return "Standard";
}

std::string FontName(const FontRow& row) {
    return row.file.base_font[0] ? row.file.base_font : "[none]";
}

bool IsSubset(const FontRow& row) {
    const char* name = row.file.base_font;
    if (std::strlen(name) < 8 || name[6] != '+') return false;
    for (int i = 0; i < 6; ++i)
        if (name[i] < 'A' || name[i] > 'Z') return false;
    return true;
}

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
    for (;;) {
        VwFontInfo font{};
        font.index = seen_;
        if (!doc_->Inspect(VW_INFO_FONT, &font)) return;
        ++seen_;
        FontRow row;
        row.page = page_;
        row.record = font.record;
        row.embedded = font.embedded != 0;
        row.font_id = font.font_id != 0 ? static_cast<long>(font.font_id) : -1;
        row.file.index = font.index;
        if (!doc_->Inspect(VW_INFO_FONT_FILE, &row.file)) row.file = VwFontFileInfo{};
        output_(row);
    }
}

}  // namespace kord
