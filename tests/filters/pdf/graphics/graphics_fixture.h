// Helpers for the graphics tests: a one-page document run through the driver,
// with the graphics calls of its trace in a compact form.
#ifndef TESTS_FILTERS_PDF_GRAPHICS_GRAPHICS_FIXTURE_H
#define TESTS_FILTERS_PDF_GRAPHICS_GRAPHICS_FIXTURE_H

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "host/driver/driver.h"
#include "tests/support/pdf_writer.h"

namespace graphics_test {

// One line per graphics call after the section start: "A<item> w w ..." for
// an attribute, "O<item> w w ..." for an object, "B<index>" and "E<index>"
// for a clip tag, "K<kind>" for an object-boundary break.
inline std::vector<std::string> CompactGraphics(const std::vector<std::string>& lines) {
    static const std::regex item(
        R"re("call": "SO(SetGraphicAttribute|EmitGraphicObject)".*"item": (\d+), "size": \d+, "words": \[([^\]]*)\])re");
    static const std::regex tag(R"re("call": "SO(Begin|End)Tag".*"index": (-?\d+))re");
    static const std::regex brk(R"re("call": "SOEmitBreak".*"kind": (1[01]),)re");
    std::vector<std::string> out;
    bool section = false;
    for (const std::string& line : lines) {
        if (line.find("\"entry\": \"VwStreamSection\"") != std::string::npos) section = true;
        if (!section) continue;
        std::smatch m;
        if (std::regex_search(line, m, item)) {
            std::string words = m[3];
            words.erase(std::remove(words.begin(), words.end(), ','), words.end());
            out.push_back((m[1] == "SetGraphicAttribute" ? "A" : "O") + m[2].str() +
                          (words.empty() ? "" : " " + words));
        } else if (std::regex_search(line, m, tag)) {
            out.push_back((m[1] == "Begin" ? "B" : "E") + m[2].str());
        } else if (std::regex_search(line, m, brk)) {
            out.push_back("K" + m[1].str());
        }
    }
    return out;
}

// The words of a compact line ("A258 0 255 0" gives 0, 255, 0).
inline std::vector<int64_t> Words(const std::string& compact) {
    std::vector<int64_t> out;
    size_t at = compact.find(' ');
    while (at != std::string::npos) {
        size_t next = compact.find(' ', at + 1);
        out.push_back(std::stoll(compact.substr(at + 1, next - at - 1)));
        at = next;
    }
    return out;
}

// The double whose two words start at word `i` (host byte order).
inline double WordsDouble(const std::vector<int64_t>& w, size_t i) {
    uint32_t part[2] = {static_cast<uint32_t>(w.at(i)), static_cast<uint32_t>(w.at(i + 1))};
    double v = 0;
    memcpy(&v, part, sizeof v);
    return v;
}

// The compact lines of one item ("A6147" for attribute 0x1803).
inline std::vector<std::string> Items(const std::vector<std::string>& graphics,
                                      const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& g : graphics)
        if (g == prefix || g.rfind(prefix + " ", 0) == 0) out.push_back(g);
    return out;
}

inline std::string PageDocument(const std::string& content, const std::string& page_extra = "") {
    return kord::test::PdfWriter::SimpleDocument(1, content, page_extra).Build();
}

inline kord::DriveResult DrivePage(const std::string& content, const std::string& page_extra = "",
                                   kord::DriveOptions options = {}) {
    return kord::DriveBytes(PageDocument(content, page_extra), options);
}

inline std::vector<std::string> PageGraphics(const std::string& content,
                                             const std::string& page_extra = "",
                                             kord::DriveOptions options = {}) {
    return CompactGraphics(DrivePage(content, page_extra, options).lines);
}

}  // namespace graphics_test

#endif
