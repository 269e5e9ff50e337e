// Text of real documents whose fonts keep their encoding in the font
// program: pdflatex documents made at test time without ToUnicode (OT1
// ligatures, the minus sign, dots, dotless letters; Type 3 bitmap fonts
// with numeric glyph names) and two Debian manuals, read with and without
// the font-program extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/vw_host.h"
#include "host/text/text_sink.h"
#include "tests/support/commands.h"
#include "tests/support/font_programs.h"
#include "tests/support/real_documents.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kAll = VW_OPEN_EXTENSIONS;
constexpr uint32_t kWithout = VW_OPEN_EXTENSIONS & ~VW_OPEN_EXT_FONT_PROGRAM;

// The document's text without white space (word gaps are not what these
// tests are about).
std::string Text(const fs::path& pdf, uint32_t extensions) {
    kord::DriveOptions options;
    options.extensions = extensions;
    std::string text;
    kord::ExtractTextFile(pdf.string(), options, &text);
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == ' ' || c == '\n' || c == '\f'; }),
               text.end());
    return text;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(FontProgramDocuments, PdflatexWithoutToUnicode) {
    KORD_REQUIRE_OR_SKIP(kord::test::HaveTool("pdflatex"), "pdflatex (texlive-latex-base)");
    kord::test::TempDir dir("kord_fontdocs");
    fs::path pdf = kord::test::Pdflatex(
        dir.path(), "ot1",
        "\\pdfgentounicode=0\\documentclass{article}\\begin{document}"
        "The filename of the office flow is fluffy. Minus: $-x$ and $a-b$, "
        "dots \\dots{} and $a_1,\\dots,a_n$, dotless \\i{} and \\j.\\end{document}\n");
    ASSERT_FALSE(pdf.empty());
    std::string with = Text(pdf, kAll), without = Text(pdf, kWithout);
    for (const char* part : {"Thefilenameoftheofficeflowisfluffy.", "Minus:\u2212xanda\u2212b",
                             "dots...anda1,...,an,", "dotless\u0131and\u0237."})
        EXPECT_NE(with.find(part), std::string::npos) << part << "\nin: " << with;
    EXPECT_EQ(without.find("filename"), std::string::npos) << "the ligatures were lost before";
    EXPECT_NE(without.find("lename"), std::string::npos);
}

TEST(FontProgramDocuments, PdflatexBitmapFontsNameGlyphsByCode) {
    KORD_REQUIRE_OR_SKIP(kord::test::HaveTool("pdflatex"), "pdflatex (texlive-latex-base)");
    kord::test::TempDir dir("kord_fontdocs");
    // T1 encoding without outline fonts installed: pdfTeX's Type 3 fonts
    // of PK bitmaps, glyphs named /a65, /a66, ...
    fs::path pdf = kord::test::Pdflatex(dir.path(), "t3",
                                        "\\pdfgentounicode=0\\documentclass{article}\\usepackage["
                                        "T1]{fontenc}\\begin{document}Bitmap rectangle "
                                        "text.\\end{document}\n");
    ASSERT_FALSE(pdf.empty());
    EXPECT_NE(Text(pdf, kAll).find("Bitmaprectangletext."), std::string::npos);
    EXPECT_EQ(Text(pdf, kWithout).find("rectangle"), std::string::npos);
}

TEST(FontProgramDocuments, DebianManuals) {
    using kord::test::RealDocumentAt;
    const kord::test::RealDocument& glpk = RealDocumentAt("/usr/share/doc/glpk-doc/glpk.pdf");
    const kord::test::RealDocument& enctex =
        RealDocumentAt("/usr/share/doc/texlive-doc/generic/enctex/encdoc-e.pdf");
    const std::vector<const kord::test::RealDocument*> docs = {&glpk, &enctex};
    KORD_REQUIRE_REAL_DOCUMENTS(docs);
    // Ghostscript's CFF fonts with built-in encodings: the OT1 ligatures,
    // dashes and the OMS symbols came out as U+FFFD.
    std::string glpk_text = Text(glpk.path, kAll);
    EXPECT_EQ(Count(glpk_text, "\uFFFD"), 0u);
    EXPECT_GT(Count(Text(glpk.path, kWithout), "\uFFFD"), 1000u);
    EXPECT_GT(Count(glpk_text, "flag"), 10u);
    // pdfTeX's Type 1 fonts with TeX encodings.
    std::string enctex_text = Text(enctex.path, kAll);
    EXPECT_GT(Count(enctex_text, "differences"), 0u);
    EXPECT_GT(Count(enctex_text, "i\u2208{"), 3u) << "CMSY's element sign";
    EXPECT_EQ(Count(Text(enctex.path, kWithout), "differences"), 0u);
}

TEST(FontProgramDocuments, Type3FontsOfOldGhostscriptAndDvipdfm) {
    using kord::test::RealDocumentAt;
    const kord::test::RealDocument& randbild =
        RealDocumentAt("/usr/share/doc/texlive-doc/latex/randbild/randbild.pdf");
    const kord::test::RealDocument& miniplot =
        RealDocumentAt("/usr/share/doc/texlive-doc/latex/miniplot/miniplot.pdf");
    const std::vector<const kord::test::RealDocument*> docs = {&randbild, &miniplot};
    KORD_REQUIRE_REAL_DOCUMENTS(docs);
    // Bitmap fonts whose glyphs are counted /BA, /BB, ... over WinAnsi:
    // names read as hex codes gave masculine ordinals (0xBA) and such; the
    // base encoding reads them.
    for (const auto* doc : docs) {
        SCOPED_TRACE(doc->path);
        EXPECT_EQ(Count(Text(doc->path, kAll), "\u00BA"), 0u);
    }
    EXPECT_GT(Count(Text(randbild.path, kAll), "Zusammenfassung"), 0u);
    EXPECT_EQ(Count(Text(randbild.path, kWithout), "Zusammenfassung"), 0u);
    EXPECT_GT(Count(Text(miniplot.path, kAll), "150mVpulse"), 0u) << "a figure's legend";
}

}  // namespace
