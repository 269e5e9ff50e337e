// pdfimport fonts: one row per font record the filter built, in the order it
// built them, with the page it was first seen on; --json gives JSON Lines.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/fonts/font_list.h"
#include "host/trace/json.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

// A type outside these cases gives "?", so its row is still printed. The names are plain literals,
// which is why JsonRow can put them between quotes without escaping.
const char* TypeName(uint32_t type) {
    switch (type) {
        case PDF_FONT_TYPE0:
            return "Type0";
        case PDF_FONT_TYPE1:
            return "Type1";
        case PDF_FONT_MMTYPE1:
            return "MMType1";
        case PDF_FONT_TYPE3:
            return "Type3";
        case PDF_FONT_TRUETYPE:
            return "TrueType";
        case PDF_FONT_CID0:
            return "CIDFontType0";
        case PDF_FONT_CID2:
            return "CIDFontType2";
        case PDF_FONT_BASE14:
            return "Standard14";
        default:
            return "?";
    }
}

// Pads to eight digits, so 0x1F becomes 0x0000001F: ten characters and the terminator, which fit
// in b.
std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// The object is joined by hand, so text that comes from the font record, its resource and name,
// must pass through JsonQuote. A negative font_id and a widths_id of 0 become null. font_id is
// given as it is here, while TextRow subtracts PDF_FONT_ID_BASE.
std::string JsonRow(const kord::FontRow& f) {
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

std::string TextRow(const kord::FontRow& f) {
    const FontRecord& r = f.record;
    char obj[24], id[24], widths[16];
    std::snprintf(obj, sizeof obj, "%u %u", r.font_obj[0], r.font_obj[1]);
    // The table counts ids from PDF_FONT_ID_BASE, so base + 3 prints as 3; a negative id means
    // there is none and prints as a dash.
    if (f.font_id < 0)
        std::snprintf(id, sizeof id, "-");
    else
        std::snprintf(id, sizeof id, "%ld", f.font_id - static_cast<long>(PDF_FONT_ID_BASE));
    if (r.widths_id)
        std::snprintf(widths, sizeof widths, "%u", r.widths_id);
    else
        std::snprintf(widths, sizeof widths, "-");
    char line[256];
    // The column widths here match the header line in ListFonts; a change to one needs the same
    // change to the other.
    std::snprintf(line, sizeof line, "%4d %-15s %-9s %-31s %-12s %s %3u %-4s %-3s %-3s %-4s %s\n",
                  f.page, r.resource, obj, r.name, TypeName(r.font_type), Hex(r.charset).c_str(),
                  r.encoding, r.two_byte ? "two" : "one", r.has_tounicode ? "yes" : "no",
                  f.embedded ? "yes" : "no", id, widths);
    return line;
}

// The header goes out before the document is driven, so it is printed even for a file that yields
// no rows. Each row is then printed from the sink's callback, and the result is judged once the
// drive is over.
void ListFonts(const std::string& file, const Args& a, FileOutput& o) {
    if (!a.json)
        o.Print(
            "page resource        object    name                            type         "
            "charset    enc byte uni emb  id   widths\n");
    kord::FontListSink fonts(
        [&](const kord::FontRow& row) { o.Print(a.json ? JsonRow(row) : TextRow(row)); });
    kord::DriveResult r = kord::DriveFile(file, a.drive, fonts);
    Judge(file, r, &o);
    CheckPageRange(file, r, a.drive.first_page, &o);
}

}  // namespace

int RunFontsCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    return ForEachFile(a.operands, a.jobs,
                       [&](const std::string& f, size_t, FileOutput& o) { ListFonts(f, a, o); });
}

}  // namespace pdfimport
