// The text extensions on real documents, against what the design gives:
// word gaps from glyph geometry (LuaTeX, Ghostscript), accents composed
// with their letters (pdfTeX with Computer Modern), right-to-left text in
// reading order (XeTeX).
#include <gtest/gtest.h>

#include <string>

#include "core/common/vw_host.h"
#include "host/text/text_extract.h"
#include "tests/support/real_documents.h"

namespace {

using kord::test::RealDocumentAt;

struct Texts {
    std::string designed, extended;
};

// The document's text (pages first to last) as designed and with every
// extension.
Texts Read(const char* path, int first = 1, int last = 1000) {
    Texts t;
    kord::TextOptions o;
    o.first_page = first;
    o.last_page = last;
    o.extensions = VW_OPEN_EXT_MODERN;  // the files' structure, not their text
    kord::ExtractTextFile(path, o, &t.designed);
    o.extensions = VW_OPEN_EXTENSIONS;
    kord::ExtractTextFile(path, o, &t.extended);
    return t;
}

bool Has(const std::string& text, const char* phrase) {
    return text.find(phrase) != std::string::npos;
}

TEST(TextRealFiles, LuaTeXWordsOfAFontWithoutASpaceGlyph) {
    const char* path = "/usr/share/doc/texlive-doc/lualatex/showhyphenation/showhyphenation.pdf";
    KORD_REQUIRE_REAL_DOCUMENTS({&RealDocumentAt(path)});
    Texts t = Read(path, 1, 1);
    EXPECT_TRUE(Has(t.designed, "Thispackageshowsthehyphenationpoints")) << t.designed;
    EXPECT_TRUE(Has(t.extended, "This package shows the hyphenation points in the document."))
        << t.extended;
}

TEST(TextRealFiles, GhostscriptLeadersAreDotsApart) {
    const char* path = "/usr/share/doc/texlive-doc/dvips/dvips.pdf";
    KORD_REQUIRE_REAL_DOCUMENTS({&RealDocumentAt(path)});
    Texts t = Read(path, 3, 3);
    EXPECT_TRUE(Has(t.designed, "Why use Dvips?......")) << t.designed;
    EXPECT_TRUE(Has(t.extended, "Why use Dvips?. . . . .")) << t.extended;
}

TEST(TextRealFiles, TeXAccentsComposeWithTheirLetters) {
    const char* path = "/usr/share/doc/texlive-doc/latex/coffeestains/coffeestains-fr.pdf";
    KORD_REQUIRE_REAL_DOCUMENTS({&RealDocumentAt(path)});
    Texts t = Read(path, 1, 1);
    EXPECT_TRUE(Has(t.designed, "tr` es color´ ee")) << t.designed;
    EXPECT_TRUE(Has(t.extended, "très colorée, que l’on admirera")) << t.extended;
    EXPECT_TRUE(Has(t.extended, "pâle")) << t.extended;
}

TEST(TextRealFiles, PersianInReadingOrder) {
    const char* path = "/usr/share/doc/texlive-doc/xelatex/bidi-atbegshi/test-RTL.pdf";
    KORD_REQUIRE_REAL_DOCUMENTS({&RealDocumentAt(path)});
    Texts t = Read(path);
    // The first words of the poem, in the font's presentation forms.
    const char* opening = "ﮐﻨﻮن ای ﺧﺮدﻣﻨﺪ وﺻﻒ ﺧﺮد";
    EXPECT_FALSE(Has(t.designed, opening)) << t.designed;
    EXPECT_TRUE(Has(t.extended, opening)) << t.extended;
}

}  // namespace
