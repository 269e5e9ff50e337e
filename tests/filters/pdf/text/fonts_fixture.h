// Helpers for the font and text-output tests: documents with font resources
// run through the driver, and the font and character calls of the trace.
#ifndef TESTS_FILTERS_PDF_TEXT_FONTS_FIXTURE_H
#define TESTS_FILTERS_PDF_TEXT_FONTS_FIXTURE_H

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "host/driver/driver.h"
#include "host/io/host_io.h"
#include "host/text/text_sink.h"
#include "tests/support/pdf_writer.h"

namespace fonts_test {

// A document whose pages share one Font resource dictionary. Objects: 1
// catalog, 2 page tree, 3 the Font dictionary, 10 + 2i page i, 11 + 2i its
// content; the caller adds the font objects (from 20 on) with Object().
class FontDoc {
  public:
    FontDoc& Font(const std::string& resource, const std::string& value) {
        fonts_ += "/" + resource + " " + value + " ";
        return *this;
    }
    FontDoc& Object(uint32_t number, const std::string& body) {
        w_.Object(number, body);
        return *this;
    }
    FontDoc& Stream(uint32_t number, const std::string& entries, const std::string& data) {
        w_.Stream(number, entries, data);
        return *this;
    }
    FontDoc& Page(const std::string& content, const std::string& fonts = "3 0 R") {
        pages_.push_back({content, fonts});
        return *this;
    }
    std::string Build() {
        std::string kids;
        for (size_t i = 0; i < pages_.size(); ++i) kids += std::to_string(10 + 2 * i) + " 0 R ";
        w_.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        w_.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                         std::to_string(pages_.size()) + " /MediaBox [0 0 612 792] >>");
        w_.Object(3, "<< " + fonts_ + ">>");
        for (size_t i = 0; i < pages_.size(); ++i) {
            uint32_t n = static_cast<uint32_t>(10 + 2 * i);
            w_.Object(n, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(n + 1) +
                             " 0 R /Resources << /Font " + pages_[i].fonts + " >> >>");
            w_.Stream(n + 1, "", pages_[i].content);
        }
        w_.Trailer("/Root 1 0 R");
        return w_.Build();
    }

  private:
    struct PageEntry {
        std::string content, fonts;
    };
    kord::test::PdfWriter w_;
    std::string fonts_;
    std::vector<PageEntry> pages_;
};

// A stream object's body (dictionary and data) for Object().
inline std::string StreamBody(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A simple font's ToUnicode CMap (stream body) with a one-byte code space and
// the given mapping blocks.
inline std::string OneByteToUnicode(const std::string& blocks) {
    return StreamBody(
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
        blocks + "endcmap end end\n");
}

// A Helvetica font dictionary with the given further entries.
inline std::string Helvetica(const std::string& entries) {
    return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica " + entries + " >>";
}

// Three fonts that read the code of "a" each in its own way: F1 and F2
// through ToUnicode maps to "X" and "Y" (objects 20, 21, 30, 31), F3 through
// Differences to Adieresis (objects 22 and 40).
inline FontDoc& AddSwitchingFonts(FontDoc& doc) {
    return doc.Font("F1", "20 0 R")
        .Font("F2", "21 0 R")
        .Font("F3", "22 0 R")
        .Object(20, Helvetica("/ToUnicode 30 0 R"))
        .Object(21, Helvetica("/ToUnicode 31 0 R"))
        .Object(22, Helvetica("/Encoding 40 0 R"))
        .Object(30, OneByteToUnicode("1 beginbfchar\n<61> <0058>\nendbfchar\n"))
        .Object(31, OneByteToUnicode("1 beginbfchar\n<61> <0059>\nendbfchar\n"))
        .Object(40, "<< /Type /Encoding /Differences [97 /Adieresis] >>");
}

inline bool Has(const std::string& line, const char* call) {
    return line.find(std::string("\"call\": \"") + call + "\"") != std::string::npos;
}

inline long Field(const std::string& line, const std::string& key) {
    std::smatch m;
    std::regex re("\"" + key + "\": (-?\\d+)");
    if (!std::regex_search(line, m, re)) return -1000000;
    return std::stol(m[1]);
}

inline std::string StrField(const std::string& line, const std::string& key) {
    std::smatch m;
    std::regex re("\"" + key + "\": \"([^\"]*)\"");
    if (!std::regex_search(line, m, re)) return "?";
    return m[1];
}

inline std::vector<std::string> Calls(const kord::DriveResult& r, const char* call) {
    std::vector<std::string> out;
    for (const std::string& line : r.lines)
        if (Has(line, call)) out.push_back(line);
    return out;
}

// Characters and word gaps after the section start: the codes, and "_" for
// special character 14.
inline std::vector<long> Chars(const kord::DriveResult& r) {
    std::vector<long> out;
    for (const std::string& line : r.lines) {
        if (Has(line, "SOEmitChar")) out.push_back(Field(line, "code"));
        if (Has(line, "SOEmitSpecialChar") && Field(line, "kind") == 14) out.push_back(-14);
    }
    return out;
}

inline std::vector<long> Codes(const std::string& text) {
    std::vector<long> out;
    for (unsigned char c : text) out.push_back(c == ' ' ? 32 : c);
    return out;
}

inline kord::DriveResult Drive(FontDoc& doc, kord::DriveOptions options = {}) {
    return kord::DriveBytes(doc.Build(), options);
}

// A one-page document with one font F1 (object 20) and the given content.
inline kord::DriveResult DriveFont(const std::string& font, const std::string& content,
                                   const std::vector<std::pair<uint32_t, std::string>>& extra = {},
                                   kord::DriveOptions options = {}) {
    FontDoc doc;
    doc.Font("F1", "20 0 R").Object(20, font).Page(content);
    for (const auto& [n, body] : extra) doc.Object(n, body);
    return Drive(doc, options);
}

// The text up to its first newline.
inline std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The text host's text of a document read with the given extension bits.
inline std::string TextOf(const std::string& pdf, uint32_t extensions) {
    VwIo* io = KordOpenMemory(pdf.data(), pdf.size());
    kord::DriveOptions options;
    options.extensions = extensions;
    std::string text;
    kord::ExtractText(io, options, &text);
    KordClose(io);
    return text;
}

}  // namespace fonts_test

#endif
