// pdfimport fonts: one row per font record the filter built, in the order it
// built them, with the page it was first seen on; --json gives JSON Lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/objects/objects.h"
#include "host/recorder/recorder.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

struct FontRow {
    int page = 0;
    FontRecord record{};
    bool embedded = false;
    long font_id = -1;  // declared font id, -1 when not declared
};

const char* TypeName(uint32_t type) {
    static const char* kNames[] = {"?",        "Type0",        "Type1",        "MMType1",   "Type3",
                                   "TrueType", "CIDFontType0", "CIDFontType2", "Standard14"};
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : "?";
}

bool HasKey(PDFObj* dict, const char* key, PdfProc* proc) {
    return IsDictEntryPresent(dict, key, proc) == PDF_OK;
}

// Whether the font object carries its glyphs: a font file in its descriptor
// (or its descendant's), or glyph procedures for a Type 3 font.
bool IsEmbedded(const FontRecord& r, PdfProc* proc) {
    if (r.font_type == 4) return true;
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
            return static_cast<long>(0x80000000u + i);
    return -1;
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

std::string JsonRow(const FontRow& f) {
    const FontRecord& r = f.record;
    auto yes = [](bool b) { return std::string(b ? "true" : "false"); };
    return "{\"page\": " + std::to_string(f.page) +
           ", \"resource\": " + kord::JsonQuote(r.resource) + ", \"object\": [" +
           std::to_string(r.font_obj[0]) + ", " + std::to_string(r.font_obj[1]) +
           "], \"name\": " + kord::JsonQuote(r.name) + ", \"type\": \"" + TypeName(r.font_type) +
           "\", \"charset\": \"" + Hex(r.charset) +
           "\", \"encoding\": " + std::to_string(r.encoding) +
           ", \"two_byte\": " + yes(r.two_byte) + ", \"tounicode\": " + yes(r.has_tounicode) +
           ", \"embedded\": " + yes(f.embedded) +
           ", \"font_id\": " + (f.font_id < 0 ? "null" : std::to_string(f.font_id)) +
           ", \"widths_id\": " + (r.widths_id ? std::to_string(r.widths_id) : "null") + "}\n";
}

std::string TextRow(const FontRow& f) {
    const FontRecord& r = f.record;
    char obj[24], id[24], widths[16];
    std::snprintf(obj, sizeof obj, "%u %u", r.font_obj[0], r.font_obj[1]);
    if (f.font_id < 0)
        std::snprintf(id, sizeof id, "-");
    else
        std::snprintf(id, sizeof id, "%ld", f.font_id - 0x80000000L);
    if (r.widths_id)
        std::snprintf(widths, sizeof widths, "%u", r.widths_id);
    else
        std::snprintf(widths, sizeof widths, "-");
    char line[256];
    std::snprintf(line, sizeof line, "%4d %-15s %-9s %-31s %-12s %s %3u %-4s %-3s %-3s %-4s %s\n",
                  f.page, r.resource, obj, r.name, TypeName(r.font_type), Hex(r.charset).c_str(),
                  r.encoding, r.two_byte ? "two" : "one", r.has_tounicode ? "yes" : "no",
                  f.embedded ? "yes" : "no", id, widths);
    return line;
}

FileOutput ListFonts(const std::string& file, const Args& a) {
    FileOutput o;
    std::vector<FontRow> rows;
    PdfProc* proc = nullptr;
    int page = 0;
    kord::DriveOptions options = a.drive;
    options.no_images = true;
    auto install = options.on_install;
    auto open = options.on_open;
    options.on_open = [&](PdfProc* p) {
        proc = p;
        if (open) open(p);
    };
    // New records of the font cache are collected when the host hears of
    // the page geometry (fonts are read just before it) or of a break.
    options.on_install = [&](kord::Recorder& rec) {
        if (install) install(rec);
        rec.on_line = [&](int32_t id, const std::string&) {
            if (id == SO_DECLARE_SECTION_TYPE) ++page;
            if (!proc || (id != SO_DECLARE_PAGE_GEOMETRY && id != SO_EMIT_BREAK)) return;
            const ::List& cache = proc->res.font_cache;
            const auto* records = static_cast<const FontRecord*>(cache.block);
            for (size_t i = rows.size(); records && i < cache.count; ++i) {
                FontRow row;
                row.page = page;
                row.record = records[i];
                row.embedded = IsEmbedded(records[i], proc);
                row.font_id = DeclaredId(records[i], proc);
                rows.push_back(row);
            }
        };
    };
    kord::DriveResult r = kord::DriveFile(file, options);
    if (!a.json)
        o.out +=
            "page resource        object    name                            type         "
            "charset    enc byte uni emb  id   widths\n";
    for (const FontRow& row : rows) o.out += a.json ? JsonRow(row) : TextRow(row);
    Judge(file, r, &o);
    CheckPageRange(file, r, a.drive.first_page, &o);
    return o;
}

}  // namespace

int RunFontsCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    return ForEachFile(a.operands, a.jobs,
                       [&](const std::string& f, size_t) { return ListFonts(f, a); });
}

}  // namespace pdfimport
