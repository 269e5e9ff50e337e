// Word gaps from glyph geometry (VW_OPEN_EXT_WORD_GEOMETRY): the text host's
// text of small pages, with the extension and as designed.
#include <gtest/gtest.h>

#include <string>

#include "core/common/vw_host.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;

constexpr uint32_t kGeometry = VW_OPEN_EXT_WORD_GEOMETRY;

// An Identity-H font as LuaTeX and XeTeX write them: W for the glyphs used
// only, no space glyph, so the space width falls back to DW 1000. Codes
// 0x0001-0x001A are a-z and 0x0021-0x003A A-Z, 500 wide; 0x0040 a full stop
// and 0x0041 a comma, 250 wide.
std::string CidFontDoc(const std::string& content) {
    const std::string map =
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "4 beginbfrange\n<0001> <001A> <0061>\n<0021> <003A> <0041>\n<0040> <0040> <002E>\n"
        "<0041> <0041> <002C>\nendbfrange\n";
    FontDoc doc;
    doc.Font("F1", "20 0 R")
        .Object(20,
                "<< /Type /Font /Subtype /Type0 /BaseFont /LMRoman /Encoding /Identity-H "
                "/DescendantFonts [21 0 R] /ToUnicode 22 0 R >>")
        .Object(21,
                "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /LMRoman /CIDSystemInfo << "
                "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /W [1 26 500 33 58 500 64 "
                "65 250] >>")
        .Object(22, StreamBody(map))
        .Page(content);
    return doc.Build();
}

// Codes of the CID font for a text of letters, full stops and commas.
std::string Cid(const std::string& text) {
    std::string hex = "<";
    char buf[8];
    for (char c : text) {
        int code = c >= 'a' && c <= 'z'   ? c - 'a' + 1
                   : c >= 'A' && c <= 'Z' ? c - 'A' + 0x21
                   : c == '.'             ? 0x40
                                          : 0x41;
        snprintf(buf, sizeof buf, "%04X", code);
        hex += buf;
    }
    return hex + ">";
}

std::string HelveticaDoc(const std::string& content) {
    FontDoc doc;
    doc.Font("F1", "20 0 R")
        .Object(20, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        .Page(content);
    return doc.Build();
}

TEST(WordGeometry, IdentityFontsWithoutASpaceGlyph) {
    // Each case: content at 10 pt, the line as designed, and with geometry.
    struct Case {
        std::string content, designed, geometry;
    } cases[] = {
        // A tight TeX line: word gaps of 0.25 em, kerns of 0.03 em.
        {"BT /F1 10 Tf 72 700 Td [" + Cid("A") + "-250" + Cid("second") + "-250" + Cid("pa") +
             "30" + Cid("ragraph") + "] TJ ET",
         "Asecondparagraph", "A second paragraph"},
        // A word gap as a TJ number on a tight line, and as a move of a third
        // of an em.
        {"BT /F1 10 Tf 72 700 Td [" + Cid("users.") + "-280" + Cid("We") + "] TJ ET", "users.We",
         "users. We"},
        {"BT /F1 10 Tf 1 0 0 1 72 700 Tm " + Cid("users.") + " Tj 1 0 0 1 102.8 700 Tm " +
             Cid("We") + " Tj ET",
         "users.We", "users. We"},
        // Kerning either way keeps the word.
        {"BT /F1 10 Tf 72 700 Td [" + Cid("W") + "80" + Cid("e") + "-40" + Cid("ll") + "] TJ ET",
         "Well", "Well"},
    };
    for (const Case& c : cases) {
        std::string pdf = CidFontDoc(c.content);
        EXPECT_EQ(FirstLine(TextOf(pdf, 0)), c.designed) << c.content;
        EXPECT_EQ(FirstLine(TextOf(pdf, kGeometry)), c.geometry) << c.content;
    }
}

TEST(WordGeometry, LetterSpacingKerningAndMoves) {
    struct Case {
        std::string content, designed, geometry;
    } cases[] = {
        // Letter spacing with Tc, and with TJ numbers around wider word gaps.
        {"2 Tc (brown fox) Tj", "b r o w n  f o x", "brown fox"},
        {"[(b) -150 (r) -150 (o) -150 (w) -150 (n) -450 (f) -150 (o) -150 (x)] TJ",
         "b r o w n f o x", "brown fox"},
        // Leaders and single letters at equal moves are not letter spacing.
        {"[(.) -500 (.) -500 (.) -500 (.)] TJ", ". . . .", ". . . ."},
        {"[(A) -300 (b) -300 (C) -300 (d) -300 (E)] TJ", "A b C d E", "A b C d E"},
        // Tc in a short string sets a word gap (Ghostscript writes such).
        {"(r) Tj 3.5 Tc (rl) Tj", "rr l", "rr l"},
        // A space whose width Tw takes back is a kern.
        {"-0.2 Tc -2.3 Tw (av e) Tj", "av  e", "ave"},
        // Kerning before punctuation.
        {"[(copy) 50 (,)] TJ", "copy,", "copy,"},
        // A move alone, on turned text too.
        {"(A) Tj ET BT /F1 10 Tf 80.3 700 Td (B) Tj", "A B", "A B"},
        {"ET BT /F1 10 Tf 0 1 -1 0 300 300 Tm [(time) -200 (out)] TJ", "time out", "time out"},
        {"ET BT /F1 10 Tf 0 1 -1 0 300 300 Tm [(time) -60 (out)] TJ", "timeout", "timeout"},
    };
    for (const Case& c : cases) {
        std::string pdf = HelveticaDoc("BT /F1 10 Tf 72 700 Td " + c.content + " ET");
        EXPECT_EQ(FirstLine(TextOf(pdf, 0)), c.designed) << c.content;
        EXPECT_EQ(FirstLine(TextOf(pdf, kGeometry)), c.geometry) << c.content;
    }
}

TEST(WordGeometry, Type3SpaceGlyphsAreSpaces) {
    // matplotlib's fonts: Type 3 with a glyph named space at code 32.
    std::string widths;
    for (int c = 32; c <= 116; ++c) {
        int w = c == 32              ? 318
                : c == 40 || c == 41 ? 390
                : c == 101           ? 615
                : c == 105           ? 277
                : c == 109           ? 973
                : c == 115           ? 520
                : c == 116           ? 392
                                     : 0;
        widths += std::to_string(w) + " ";
    }
    FontDoc doc;
    doc.Font("F1", "20 0 R")
        .Object(20,
                "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 32 "
                "/LastChar 116 /Widths [" +
                    widths +
                    "] /Encoding << /Differences [32 /space 40 /parenleft /parenright 101 /e "
                    "105 /i 109 /m 115 /s /t] >> /CharProcs << >> /Resources << >> >>")
        .Page("BT /F1 10 Tf 72 700 Td (time \\(s\\)) Tj ET");
    std::string pdf = doc.Build();
    EXPECT_EQ(FirstLine(TextOf(pdf, VW_OPEN_EXT_TYPE3_TEXT)), "time(s)") << "as designed";
    EXPECT_EQ(FirstLine(TextOf(pdf, VW_OPEN_EXT_TYPE3_TEXT | kGeometry)), "time (s)");
}

}  // namespace
