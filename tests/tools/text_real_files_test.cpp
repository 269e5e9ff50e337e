// The text extensions on real documents, against what the design gives:
// word gaps from glyph geometry (LuaTeX, Ghostscript), accents composed
// with their letters (pdfTeX with Computer Modern), right-to-left text in
// reading order (XeTeX).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/vw_host.h"
#include "host/text/text_sink.h"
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
    kord::DriveOptions o;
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

TEST(TextRealFiles, WordsAccentsAndReadingOrder) {
    struct Case {
        const char* path;
        int page;
        const char* designed;  // in the designed text ("": the extended phrase is not)
        const char* extended;  // in the text with the extensions
    } cases[] = {
        // LuaTeX: an OpenType font without a space glyph.
        {"/usr/share/doc/texlive-doc/lualatex/showhyphenation/showhyphenation.pdf", 1,
         "Thispackageshowsthehyphenationpoints",
         "This package shows the hyphenation points in the document."},
        // Ghostscript: leaders a dot apart.
        {"/usr/share/doc/texlive-doc/dvips/dvips.pdf", 3, "Why use Dvips?......",
         "Why use Dvips?. . . . ."},
        // pdfTeX with Computer Modern: accents drawn before their letters.
        {"/usr/share/doc/texlive-doc/latex/coffeestains/coffeestains-fr.pdf", 1, "tr` es color´ ee",
         "très colorée, que l’on admirera"},
        {"/usr/share/doc/texlive-doc/latex/coffeestains/coffeestains-fr.pdf", 1, "", "pâle"},
        // XeTeX: Persian drawn from the left; the poem's first words, in the
        // font's presentation forms.
        {"/usr/share/doc/texlive-doc/xelatex/bidi-atbegshi/test-RTL.pdf", 1, "",
         "ﮐﻨﻮن ای ﺧﺮدﻣﻨﺪ وﺻﻒ ﺧﺮد"},
    };
    std::vector<const kord::test::RealDocument*> docs;
    for (const Case& c : cases) docs.push_back(&RealDocumentAt(c.path));
    KORD_REQUIRE_REAL_DOCUMENTS(docs);
    for (const Case& c : cases) {
        Texts t = Read(c.path, c.page, c.page);
        if (*c.designed)
            EXPECT_TRUE(Has(t.designed, c.designed)) << c.path << "\n" << t.designed;
        else
            EXPECT_FALSE(Has(t.designed, c.extended)) << c.path << "\n" << t.designed;
        EXPECT_TRUE(Has(t.extended, c.extended)) << c.path << "\n" << t.extended;
    }
}

}  // namespace
