// Fonts of real documents through the trace: the sample of the real
// documents and documents made at test time with LibreOffice (TrueType subsets),
// pdftocairo (CID TrueType, Identity-H), pdflatex (Type 1, and Type 3 bitmap
// fonts) and Ghostscript (standard-14 fonts not embedded). Every character
// goes out after a character set the host can decode was selected, every
// font selected by id was declared, the widths the host receives for a font
// with its own Widths are those widths, and pdfimport fonts lists the font
// objects pdffonts lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/driver/driver.h"
#include "tests/support/commands.h"
#include "tests/support/real_documents.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using kord::test::Capture;
using kord::test::HaveTool;
using kord::test::RunQuiet;

// Character sets of the host's tables.
const std::set<long> kCharsets = {
    0x14E40100, 0x00020100, 0x00030100, 0x14B00000, 0x20000100, 0x20040100, 0x13A40000,
    0x13B60000, 0x0F070000, 0x13A80000, 0x0F050000, 0x13B50000, 0x17D10000, 0x17D20000,
    0x17D40000, 0x17D50000, 0x17D60000, 0x17D70000, 0x00000000,
};

// Finds the first "key": number pair in a recorded line and returns its whole number, or -1 when
// there is none. The quotes around the key keep "font" from matching "font_obj". A list value such
// as [12, 0] does not match either and also gives -1. The key goes into the pattern unescaped, so
// it must hold no regex characters.
long Field(const std::string& line, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("\"" + key + "\": (-?\\d+)"))) return -1;
    return std::stol(m[1]);
}

// The closing quote is part of the search, so SODeclareFont does not match a SODeclareFontWidths
// line. Check tests for both calls and depends on this.
bool Is(const std::string& line, const char* call) {
    return line.find(std::string("\"call\": \"") + call + "\"") != std::string::npos;
}

class FontsRealFiles : public testing::Test {
  protected:
    void SetUp() override { KORD_REQUIRE_OR_SKIP(HaveTool("qpdf"), "qpdf is not installed"); }

    // A classic-xref copy of the file, or an empty path.
    fs::path Classic(const fs::path& src, const std::string& name) {
        // The name alone decides the target file. The sample test passes "doc" for each document,
        // so a returned path has to be used up before the next call with the same name.
        return kord::test::QpdfRewrite(src, dir_ / (name + ".pdf"));
    }

    // Makes the documents of other producers that the machine can make.
    std::vector<std::pair<std::string, fs::path>> Made() {
        std::vector<std::pair<std::string, fs::path>> out;
        // A tool that failed leaves no file, and the document is then left out without an error;
        // the caller judges by the number of documents. The names differ from the source stems
        // (lo.pdf becomes libreoffice.pdf), so a rewrite does not land on its own input.
        auto add = [&](const std::string& name, const fs::path& pdf) {
            if (fs::exists(pdf)) {
                fs::path c = Classic(pdf, name);
                if (!c.empty()) out.push_back({name, c});
            }
        };
        std::string d = dir_.str();
        if (HaveTool("soffice")) {
            // The unnamed stream is destroyed at the end of the statement, which flushes and
            // closes the file before soffice reads it. The other sources below are written in the
            // same way.
            std::ofstream(dir_ / "lo.txt")
                << "Hello world from LibreOffice: office, efficient, flow.\n"
                   "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC and "
                   "\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9.\n";
            // A profile inside the temporary directory keeps the run apart from the user's
            // settings and from a LibreOffice already running on the default profile, which would
            // otherwise take over the request. The timeout stops a hung conversion from blocking
            // the test.
            RunQuiet("cd '" + d + "' && timeout 120 soffice -env:UserInstallation=file://" + d +
                     "/lo-profile --headless --convert-to pdf lo.txt");
            add("libreoffice", dir_ / "lo.pdf");
            // This document is made from LibreOffice's PDF, so a machine without soffice loses two
            // documents, not one.
            if (HaveTool("pdftocairo") && fs::exists(dir_ / "lo.pdf")) {
                RunQuiet("pdftocairo -pdf '" + d + "/lo.pdf' '" + d + "/cairo.pdf'");
                add("cairo-identity-h", dir_ / "cairo.pdf");
            }
        }
        if (HaveTool("pdflatex")) {
            std::ofstream(dir_ / "t1.tex")
                << "\\documentclass{article}\\begin{document}Plain text "
                   "in Computer Modern: office, fluffy.\\end{document}\n";
            // T1 encoding selects the EC fonts, which pdflatex embeds as Type 3 bitmaps where no
            // scalable version is installed. The kind of font therefore depends on the TeX
            // installation.
            std::ofstream(dir_ / "t3.tex")
                << "\\documentclass{article}\\usepackage[T1]{fontenc}\\begin{document}Bitmap "
                   "text in T1 encoding: office.\\end{document}\n";
            for (const char* t : {"t1", "t3"})
                RunQuiet("cd '" + d + "' && timeout 120 pdflatex -interaction=batchmode " + t +
                         ".tex");
            add("pdflatex-type1", dir_ / "t1.pdf");
            add("pdflatex-type3", dir_ / "t3.pdf");
        }
        if (HaveTool("gs")) {
            std::ofstream(dir_ / "std.ps")
                << "%!PS\n/Helvetica findfont 12 scalefont setfont 72 700 moveto (Helvetica "
                   "text) show\n/Times-Roman findfont 12 scalefont setfont 72 680 moveto (Times "
                   "text) show\n/Courier-Bold findfont 12 scalefont setfont 72 660 moveto (Courier "
                   "text) show\nshowpage\n";
            RunQuiet(
                "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dEmbedAllFonts=false "
                "-sOutputFile='" +
                d + "/std.pdf' '" + d + "/std.ps'");
            add("ghostscript-standard14", dir_ / "std.pdf");
        }
        return out;
    }

    // The font's own widths: code to width for FirstChar..LastChar, from
    // qpdf's view of the font object; empty when it has no Widths.
    std::map<long, long> OwnWidths(const fs::path& pdf, long object) {
        std::map<long, long> out;
        auto show = [&](long n) {
            return Capture("qpdf --show-object=" + std::to_string(n) + " '" + pdf.string() +
                           "' 2>/dev/null");
        };
        std::string font = show(object);
        std::smatch m;
        // A font object without FirstChar, such as a composite font, gives an empty map, which
        // Check takes as nothing to compare.
        if (!std::regex_search(font, m, std::regex(R"(/FirstChar (\d+))"))) return out;
        long first = std::stol(m[1]);
        std::string widths;
        // Widths may be a reference to another object or an array written in place. A reference
        // needs a second qpdf call to get at the numbers.
        if (std::regex_search(font, m, std::regex(R"(/Widths (\d+) 0 R)")))
            widths = show(std::stol(m[1]));
        else if (std::regex_search(font, m, std::regex(R"(/Widths \[([^\]]*)\])")))
            widths = m[1];
        else
            return out;
        std::regex number(R"(-?\d+(\.\d+)?)");
        // Codes are counted up from FirstChar; LastChar is not read. With FirstChar 32 and widths
        // 250 333.4 408 the map is 32 to 250, 33 to 333 and 34 to 408, fractions being rounded to
        // the nearest whole number.
        long code = first;
        for (auto it = std::sregex_iterator(widths.begin(), widths.end(), number);
             it != std::sregex_iterator(); ++it)
            out[code++] = std::lround(std::stod(it->str()));
        return out;
    }

    // Drives the file once and walks the recorded calls in their order, so a declaration counts
    // only for the lines after it. The fonts found on the way are printed, and then the two
    // listings of the command-line tool are compared with each other and with pdffonts.
    void Check(const std::string& name, const fs::path& pdf) {
        SCOPED_TRACE(name);
        kord::DriveResult r = kord::DriveFile(pdf.string(), {});
        EXPECT_EQ(r.fatal_code, 0);
        EXPECT_TRUE(r.reached_end);
        std::set<long> declared, charsets;
        std::map<long, std::string> widths_by_id;
        bool selected = false;
        long chars = 0, unselected = 0;
        std::map<long, std::string> fonts;  // object -> "name type charset"
        for (const std::string& line : r.lines) {
            // Kept by id because the font declaration names its widths by widths_id. The widths
            // line has to come before the font line; otherwise the lookup below yields an empty
            // string and no pair is compared.
            if (Is(line, "SODeclareFontWidths")) widths_by_id[Field(line, "widths_id")] = line;
            if (Is(line, "SODeclareFont")) {
                declared.insert(Field(line, "font"));
                std::smatch m;
                // Each font declaration must carry font_obj as a pair of numbers. Without it the
                // match is empty and std::stol throws. The object number is taken out before the
                // next search reuses m.
                std::regex_search(line, m, std::regex(R"("font_obj": \[(\d+), \d+\])"));
                long object = std::stol(m[1]);
                std::regex_search(line, m, std::regex(R"re("name": "([^"]*)")re"));
                char text[160];
                std::snprintf(text, sizeof text, "%s type %ld charset 0x%08lX", m[1].str().c_str(),
                              Field(line, "type"), Field(line, "charset"));
                // Keyed by object number, so a font declared several times is counted and printed
                // once, with its last description.
                fonts[object] = text;
                // Widths of a font with its own Widths are those widths.
                auto own = OwnWidths(pdf, object);
                long type = Field(line, "type");
                bool simple = type == 2 || type == 5 || type == 8;
                // Fonts of other types, with a ToUnicode map or without Widths of their own are
                // left out of the comparison. A missing has_tounicode reads as -1 and also leaves
                // the font out.
                if (simple && !own.empty() && Field(line, "has_tounicode") == 0) {
                    const std::string& w = widths_by_id[Field(line, "widths_id")];
                    static const std::regex pair(R"(\[(\d+), (\d+)\])");
                    for (auto it = std::sregex_iterator(w.begin(), w.end(), pair);
                         it != std::sregex_iterator(); ++it) {
                        long code = std::stol((*it)[1]), width = std::stol((*it)[2]);
                        // The fatal check leaves Check at the first unknown code, so own[code]
                        // below cannot add a zero entry and compare against that.
                        ASSERT_TRUE(own.count(code)) << text << " code " << code;
                        EXPECT_EQ(width, own[code]) << text << " code " << code;
                    }
                }
            }
            if (Is(line, "SOSelectFontById")) {
                EXPECT_TRUE(declared.count(Field(line, "font")));
            }
            // A new section drops the selection, so a character set chosen on one page does not
            // cover the next. The declared fonts are kept across sections.
            if (Is(line, "SODeclareSectionType")) selected = false;
            if (Is(line, "SOSelectCharSet")) {
                selected = true;
                charsets.insert(Field(line, "charset"));
                EXPECT_TRUE(kCharsets.count(Field(line, "charset"))) << line;
            }
            if (Is(line, "SOEmitChar")) {
                ++chars;
                // Counted here and checked once after the loop, so a bad document gives one
                // failure instead of one per character.
                if (!selected) ++unselected;
            }
        }
        // Without this a document that yields no text would pass the character set check with
        // nothing tested.
        EXPECT_GT(chars, 0);
        EXPECT_EQ(unselected, 0) << "characters before any character set of their page";
        std::printf("fonts %-24s %3zu fonts, %7ld characters, character sets", name.c_str(),
                    fonts.size(), chars);
        for (long c : charsets) std::printf(" 0x%08lX", c);
        std::printf("\n");
        for (const auto& [object, text] : fonts) std::printf("    %5ld %s\n", object, text.c_str());

        // pdfimport fonts lists the fonts pdffonts lists, in its columns and
        // names, one row per JSON line.
        std::string rows =
            Capture(std::string(KORD_PDFIMPORT) + " fonts --json '" + pdf.string() + "'");
        std::string table = Capture(std::string(KORD_PDFIMPORT) + " fonts '" + pdf.string() + "'");
        EXPECT_EQ(table.rfind("name                                 type              encoding", 0),
                  0u)
            << "header line";
        // The table has two heading lines above its rows: three fonts give three JSON lines and
        // five table lines.
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'),
                  std::count(rows.begin(), rows.end(), '\n') + 2)
            << "one row per JSON line";
        if (HaveTool("pdffonts")) {
            // Skips the two heading lines and collects the rows in a multiset, so the order of the
            // fonts does not matter but repeated rows still count. Rows are compared as whole
            // strings, padding included.
            auto sorted_rows = [](const std::string& listing) {
                std::istringstream in(listing);
                std::multiset<std::string> lines;
                std::string line;
                for (int n = 0; std::getline(in, line); ++n)
                    if (n >= 2) lines.insert(line);
                return lines;
            };
            std::string list = Capture("pdffonts '" + pdf.string() + "' 2>/dev/null");
            EXPECT_EQ(sorted_rows(table), sorted_rows(list)) << table << list;
        }
    }

    // GoogleTest builds a new fixture object for each test, so the tests do not share this
    // directory.
    kord::test::TempDir dir_{"kord_fonts"};
};

TEST_F(FontsRealFiles, DebianDocumentation) {
    const auto docs = kord::test::RealDocumentsWith(kord::test::kSample);
    KORD_REQUIRE_REAL_DOCUMENTS(docs);
    for (const kord::test::RealDocument* doc : docs) {
        fs::path plain = kord::test::UnpackRealDocument(*doc, dir_.path(), "src-");
        // A document that cannot be unpacked ends the whole test, while a fatal failure inside
        // Check ends that call alone and the loop goes on.
        ASSERT_FALSE(plain.empty()) << doc->path;
        fs::path pdf = Classic(plain, "doc");
        ASSERT_FALSE(pdf.empty()) << doc->path;
        Check(fs::path(doc->path).filename().string(), pdf);
    }
}

TEST_F(FontsRealFiles, DocumentsOfOtherProducers) {
    auto made = Made();
    // Made yields at most five documents, so one may be missing. Without pdftocairo or gs four
    // remain; without soffice or pdflatex three remain and the requirement is not met.
    KORD_REQUIRE_OR_SKIP(made.size() >= 4, "soffice, pdftocairo, pdflatex and gs are needed");
    for (const auto& [name, pdf] : made) Check(name, pdf);
}

}  // namespace
