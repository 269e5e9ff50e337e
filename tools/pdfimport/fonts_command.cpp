// pdfimport fonts: one row per font record the filter built, in the order it
// built them, in pdffonts' columns and names; --json gives JSON Lines with
// the same names and what the filter made of each font.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/fonts/font_list.h"
#include "host/trace/json.h"
#include "tools/pdfimport/commands.h"

namespace pdfimport {

namespace {

std::string JsonRow(const kord::FontRow& f, const std::string* file) {
    const FontRecord& r = f.record;
    auto yes = [](bool b) { return std::string(b ? "true" : "false"); };
    std::string json = "{";
    if (file) json += "\"file\": " + kord::JsonQuoteUtf8(*file) + ", ";
    json += "\"name\": " + kord::JsonQuoteUtf8(kord::FontName(f)) +
            ", \"type\": " + kord::JsonQuote(kord::FontTypeName(f)) +
            ", \"encoding\": " + kord::JsonQuoteUtf8(kord::FontEncodingName(f)) +
            ", \"emb\": " + yes(f.embedded) + ", \"sub\": " + yes(kord::IsSubset(f)) +
            ", \"uni\": " + yes(r.has_tounicode) + ", \"object\": ";
    json += r.font_obj[0] == 0
                ? "null"
                : "[" + std::to_string(r.font_obj[0]) + ", " + std::to_string(r.font_obj[1]) + "]";
    // What the filter made of it.
    json += ", \"page\": " + std::to_string(f.page) +
            ", \"resource\": " + kord::JsonQuote(r.resource) +
            ", \"host_name\": " + kord::JsonQuote(r.name) +
            ", \"charset\": " + std::to_string(r.charset) + ", \"two_byte\": " + yes(r.two_byte) +
            ", \"font_id\": " + (f.font_id < 0 ? "null" : std::to_string(f.font_id)) +
            ", \"widths_id\": " + (r.widths_id ? std::to_string(r.widths_id) : "null") + "}\n";
    return json;
}

// pdffonts' columns; the file first when several are listed.
std::string TextRow(const kord::FontRow& f, const std::string* file) {
    const FontRecord& r = f.record;
    std::string line;
    if (file) line = *file + " ";
    char cells[512];
    auto yes = [](bool b) { return b ? "yes" : "no"; };
    std::snprintf(cells, sizeof cells, "%-36s %-17s %-16s %-3s %-3s %-3s",
                  kord::FontName(f).c_str(), kord::FontTypeName(f).c_str(),
                  kord::FontEncodingName(f).c_str(), yes(f.embedded), yes(kord::IsSubset(f)),
                  yes(r.has_tounicode));
    line += cells;
    if (r.font_obj[0] == 0)
        std::snprintf(cells, sizeof cells, " %6s %2s\n", "-", "-");
    else
        std::snprintf(cells, sizeof cells, " %6u %2u\n", r.font_obj[0], r.font_obj[1]);
    return line + cells;
}

std::string Header(size_t file_width) {
    std::string file, rule;
    if (file_width > 0) {
        file = "file";
        file.resize(file_width + 1, ' ');
        rule = std::string(file_width, '-') + " ";
    }
    return file +
           "name                                 type              encoding         emb sub uni "
           "object ID\n" +
           rule +
           "------------------------------------ ----------------- ---------------- --- --- --- "
           "---------\n";
}

void ListFonts(const std::string& file, const Args& a, size_t file_width, FileOutput& o) {
    // The file's name, padded to the column, when several are listed.
    std::string label = file;
    if (label.size() < file_width) label.resize(file_width, ' ');
    const std::string* tag = file_width > 0 ? &label : nullptr;
    const std::string* json_file = file_width > 0 ? &file : nullptr;
    kord::FontListSink fonts([&](const kord::FontRow& row) {
        o.Print(a.json ? JsonRow(row, json_file) : TextRow(row, tag));
    });
    kord::DriveResult r = DriveInput(file, a.drive, fonts);
    Judge(file, r, &o);
    CheckPageRange(file, r, a.drive.first_page, &o);
}

}  // namespace

int RunFontsCommand(const Args& a) {
    if (a.operands.empty()) {
        Usage();
        return kCannotOpen;
    }
    size_t file_width = 0;
    if (a.operands.size() > 1)
        for (const std::string& f : a.operands) file_width = std::max(file_width, f.size());
    if (!a.json) WriteAll(Header(file_width));
    return ForEachFile(a.operands, a.jobs, [&](const std::string& f, size_t, FileOutput& o) {
        ListFonts(f, a, file_width, o);
    });
}

}  // namespace pdfimport
