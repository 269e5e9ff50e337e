// Character decoding and output: codes by character set, conversions, word
// gaps, ligatures and vertical character boxes, through the recorder.
#include <gtest/gtest.h>

#include <string.h>

#include "core/common/vw_host.h"
#include "filters/pdf/text/text.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;

// No /Encoding and no /Widths: tests with this font rest on the filter's fallback character set
// and its own Courier widths.
const char* kCourier = "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>";

// Pass the encoding name without its slash. The descendant is fixed as object 21, so a caller that
// drives this dictionary must supply that object too.
std::string Type0(const char* encoding) {
    return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /") + encoding +
           " /DescendantFonts [21 0 R] >>";
}

// Supplies object 21, the descendant that Type0() refers to. With /DW 1000 and no /W a character
// is one em wide, and the default ordering, Japan1, matches the Japanese encodings used below.
kord::DriveResult DriveType0(const char* encoding, const std::string& content,
                             const char* ordering = "Japan1") {
    std::string descendant =
        std::string(
            "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Foo /CIDSystemInfo << "
            "/Registry (Adobe) /Ordering (") +
        ordering + ") /Supplement 2 >> /DW 1000 >>";
    return DriveFont(Type0(encoding), content, {{21, descendant}});
}

TEST(CharOutput, HelloGoesOutInOneLabelWithoutALeadingGap) {
    kord::DriveResult r = DriveFont(kCourier, "BT /F1 12 Tf 100 700 Td (Hello) Tj ET");
    // An exact match, so a gap code in front of the H, where the Td has moved the pen from the
    // origin to 100 700, would fail here.
    EXPECT_EQ(Chars(r), Codes("Hello"));
    auto sets = Calls(r, "SOSelectCharSet");
    ASSERT_FALSE(sets.empty());
    EXPECT_EQ(Field(sets.back(), "charset"), 0x00030100L) << "no Encoding: the fallback set";
    // Item 1024 opens a label and item 1025 closes it. Both are counted, as a label split inside
    // the word or left open at ET would still give the right characters.
    int begins = 0, ends = 0;
    for (const std::string& line : r.lines) {
        if (Has(line, "SOSetGraphicAttribute") && Field(line, "item") == 1024) ++begins;
        if (Has(line, "SOSetGraphicAttribute") && Field(line, "item") == 1025) ++ends;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1) << "ET closes the label";
}

TEST(CharOutput, TJDisplacementGivesAWordGapAndANewLabel) {
    // Courier's space is 600: the gap unit with the wider flag is 0.18.
    kord::DriveResult wide = DriveFont(kCourier, "BT /F1 10 Tf 0 0 Td [(A) -300 (B)] TJ ET");
    // A negative TJ number moves the pen to the right: -300 is 0.30 em, above the unit of 0.3 *
    // 0.6 = 0.18, so the gap code -14 comes between the letters.
    EXPECT_EQ(Chars(wide), (std::vector<long>{65, -14, 66}));
    kord::DriveResult narrow = DriveFont(kCourier, "BT /F1 10 Tf 0 0 Td [(A) -100 (B)] TJ ET");
    // -100 is 0.10 em. Being under 0.19 it is tested against 0.4 * 0.6 = 0.24 and stays below it.
    EXPECT_EQ(Chars(narrow), (std::vector<long>{65, 66}));
    // The same displacement as in the first case, but the string before it ends with a space, so a
    // second separator must not follow.
    kord::DriveResult spaced = DriveFont(kCourier, "BT /F1 10 Tf 0 0 Td [(A ) -300 (B)] TJ ET");
    EXPECT_EQ(Chars(spaced), (std::vector<long>{65, 32, 66})) << "a space already ended the word";
}

TEST(CharOutput, TJGapUnitsAreThreeAndFourTenthsOfTheSpace) {
    // A displacement above 0.19 em is tested against 0.3 of the space width,
    // a smaller one against 0.4 of it.
    struct Case {
        // The width of the space and the TJ number, both in thousandths of an em.
        int space, displacement;
        bool gap;
    } cases[] = {
        {1000, -250, false},  // 0.25 < 0.3
        {1000, -350, true},   // 0.35 > 0.3
        {400, -150, false},   // 0.15 < 0.16
        {400, -180, true},    // 0.18 > 0.16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.space) + " " + std::to_string(c.displacement));
        // The first width belongs to /FirstChar 32, the space under test. The loop adds codes 33
        // to 66, which makes the 35 entries that /LastChar 66 calls for and gives A and B a width
        // of 500.
        std::string widths = std::to_string(c.space);
        for (int code = 33; code <= 66; ++code) widths += " 500";
        kord::DriveResult r = DriveFont(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /FirstChar 32 /LastChar 66 /Widths [" +
                widths + "] >>",
            "BT /F1 10 Tf 0 0 Td [(A) " + std::to_string(c.displacement) + " (B)] TJ ET");
        const std::vector<long> expected =
            c.gap ? std::vector<long>{65, -14, 66} : std::vector<long>{65, 66};
        EXPECT_EQ(Chars(r), expected);
    }
}

// The doubled backslashes leave octal escapes for the PDF parser to read: \256 is 0xAE, \257 is
// 0xAF and \341 is 0xE1. The expected 174 is also 0xAE, but as the converted code of AE; the fi
// that came in with that value has already become two letters.
TEST(CharOutput, StandardEncodingLigaturesAreSplit) {
    kord::DriveResult r = DriveFont(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /StandardEncoding >>",
        "BT /F1 10 Tf 0 0 Td (\\256x\\257\\341) Tj ET");
    // 0xAE fi, 0xAF fl, 0xE1 AE (Mac Roman 174).
    EXPECT_EQ(Chars(r), (std::vector<long>{'f', 'i', 'x', 'f', 'l', 174}));
}

// The codes are read through the map in object 22. U+FB03 and U+FB04 give three letters, so one
// input code can put out one, two or three characters; U+FB05 marks the end of the range that is
// split.
TEST(CharOutput, ToUnicodeLigaturesAreSplitIntoTheirLetters) {
    // U+FB00 to U+FB04 go out as their letters; U+FB05 is left as it is.
    const char* map =
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
        "6 beginbfchar\n<01> <FB00>\n<02> <FB01>\n<03> <FB02>\n<04> <FB03>\n<05> <FB04>\n"
        "<06> <FB05>\nendbfchar\n";
    kord::DriveResult r =
        DriveFont("<< /Type /Font /Subtype /TrueType /BaseFont /Foo /ToUnicode 22 0 R >>",
                  "BT /F1 10 Tf 0 0 Td <010203040506> Tj ET", {{22, StreamBody(map)}});
    EXPECT_EQ(Chars(r), (std::vector<long>{'f', 'f', 'f', 'i', 'f', 'l', 'f', 'f', 'i', 'f', 'f',
                                           'l', 0xFB05}));
}

TEST(CharOutput, RightToLeftLigaturesGoOutAsTheyLookWithTheExtension) {
    // "al" (alef, lam) as two glyphs, and "salaam" drawn from the left as
    // LibreOffice draws it: meem, the lam-alef ligature (ToUnicode: lam,
    // then alef), seen. The text host reverses what it is given, so the
    // ligature goes out alef first; a glyph of left-to-right text (ab, at
    // the right) keeps its order.
    FontDoc doc;
    // Code 0x42 is the second of its range, so the last unit of the destination goes up by one:
    // 0x41 gives "ab" and 0x42 gives "ac", which read together as "abac". That is two letters from
    // one glyph in left-to-right text, the counterpart of the lam-alef glyph 0x33.
    doc.Font("F1", "20 0 R")
        .Object(20, Helvetica("/ToUnicode 30 0 R"))
        .Object(30, OneByteToUnicode("5 beginbfchar\n<01> <0633>\n<04> <0645>\n<21> <0627>\n"
                                     "<22> <0644>\n<33> <06440627>\nendbfchar\n"
                                     "1 beginbfrange\n<41> <42> <00610062>\nendbfrange\n"))
        .Page("BT /F1 10 Tf 72 700 Td <2221> Tj 100 0 Td <043301> Tj 200 0 Td <4142> Tj ET");
    std::string pdf = doc.Build();
    // The whole line is turned round as well: the Latin text at the right of the page comes first,
    // and "al", drawn at the left, comes last.
    EXPECT_EQ(FirstLine(TextOf(pdf, VW_OPEN_EXT_RTL)),
              "abac \u0633\u0644\u0627\u0645 \u0627\u0644");
    EXPECT_EQ(FirstLine(TextOf(pdf, 0)), "\u0644\u0627 \u0645\u0644\u0627\u0633 abac")
        << "as designed: the page's order";
}

// EUC <A4A2> and JIS <2422> are the same character and both become Shift-JIS 0x82A0. The control
// byte 0x0A goes out as a space in the RKSJ case, while the single 0x20 ahead of the JIS pair
// gives nothing. In the UCS-2 case 0x0009 and the lone surrogate 0xD800 are dropped and 0xFFFF is
// kept.
TEST(CharOutput, AsianEncodingsAreDecodedToShiftJis) {
    struct Case {
        const char* encoding;
        std::string bytes;
        std::vector<long> codes;
    } cases[] = {
        {"90ms-RKSJ-H", "<82A00A41>", {0x82A0, 0x20, 0x41}},
        {"EUC-H", "<A4A241>", {0x82A0, 0x41}},
        {"H", "<202422>", {0x82A0}},
        {"90ms-RKSJ-H", "<4182>", {0x41, 0x82}},       // a trailing lead byte stands alone
        {"Identity-H", "<0041004200>", {0x41, 0x42}},  // odd byte ignored
        {"Identity-H", "<41>", {}},
        {"UniJIS-UCS2-H", "<00410009D800FFFF>", {0x41, 0xFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.bytes);
        kord::DriveResult r = DriveType0(c.encoding, "BT /F1 10 Tf 0 0 Td " + c.bytes + " Tj ET");
        EXPECT_EQ(Chars(r), c.codes);
        // Strings cut inside a character must not stop the page either.
        EXPECT_EQ(r.fatal_code, 0);
    }
}

// 0x8141 is a code that ShouldRotate accepts and 0x82A0 is drawn upright, so the pair covers both
// kinds of box.
TEST(CharOutput, VerticalCharactersGoInBoxes) {
    kord::DriveResult r = DriveType0("90ms-RKSJ-V", "BT /F1 10 Tf 100 700 Td <814182A0> Tj ET");
    EXPECT_EQ(Chars(r), (std::vector<long>{0x8141, 0x82A0}));
    std::vector<std::string> boxes;
    for (const std::string& line : r.lines)
        if (Has(line, "SOEmitGraphicObject") && Field(line, "item") == 804) boxes.push_back(line);
    ASSERT_EQ(boxes.size(), 2u);
    // The box runs from 95 to 105, centred on the text's x of 100 and one em wide at size 10, and
    // from 92 to 102 in height. The seventh word, 900, is the turn.
    EXPECT_NE(boxes[0].find("\"words\": [95, 92, 105, 102, 0, 0, 900, 95, 92, 0]"),
              std::string::npos)
        << boxes[0];
    // Matches the fifth to eighth words: the turn is 0 and the left edge is again 95. The vertical
    // bounds are left out of the comparison.
    EXPECT_NE(boxes[1].find(", 0, 0, 0, 95,"), std::string::npos) << "0x82A0 is not turned";
}

// The glyph name /A would identify the character, but without VW_OPEN_EXT_TYPE3_TEXT it is not
// used; the Type3Text tests below cover the other case.
TEST(CharOutput, Type3TextWithoutToUnicodeIsNotOutput) {
    kord::DriveResult r = DriveFont(
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 "
        "/LastChar 65 /Widths [500] /Encoding << /Differences [65 /A] >> /CharProcs << >> >>",
        "BT /F1 10 Tf 0 0 Td (AAA) Tj ET");
    EXPECT_TRUE(Chars(r).empty());
}

// No BT comes first and two ETs end the content. The operators must still run in order and show
// their strings, and the unmatched ETs must not stop the interpreter.
TEST(CharOutput, TextOperatorsOutsideATextObjectDoNotFail) {
    kord::DriveResult r = DriveFont(kCourier,
                                    "/F1 10 Tf (a) Tj [(b) 5] TJ (c) ' 1 2 (d) \" 0 -12 Td T* "
                                    "1 0 0 1 5 5 Tm 2 Tc 3 Tw 4 Ts 12 TL 3 Tr 0 Tr ET ET");
    EXPECT_EQ(r.fatal_code, 0);
    EXPECT_TRUE(r.reached_end);
    EXPECT_EQ(Chars(r), Codes("abcd"));
}

// The converters rewrite both bytes in place. EUC is JIS with the high bit of each byte set,
// 0xA4A2 against 0x2422, hence the equal results.
TEST(CharOutput, ConversionRoutines) {
    uint8_t a = 0x24, b = 0x22;
    Jis2SJis(&a, &b);
    EXPECT_EQ((a << 8) | b, 0x82A0);
    a = 0xA4, b = 0xA2;
    Euc2SJis(&a, &b);
    EXPECT_EQ((a << 8) | b, 0x82A0);
    // IsLeadByte may replace the byte as well as judge it, so the tests set it again before a call
    // that needs a fresh value. The same 0xFD becomes a space under 9 and stays as it is under 8.
    uint8_t byte = 0x0A;
    EXPECT_EQ(IsLeadByte(9, &byte), 0);
    EXPECT_EQ(byte, 32);
    byte = 0xFD;
    EXPECT_EQ(IsLeadByte(9, &byte), 0);
    EXPECT_EQ(byte, 32);
    byte = 0xFD;
    EXPECT_EQ(IsLeadByte(8, &byte), 0);
    EXPECT_EQ(byte, 0xFD);
    byte = 0x82;
    EXPECT_EQ(IsLeadByte(9, &byte), 1);
    byte = 0x20;
    EXPECT_EQ(IsLeadByte(22, &byte), 0);
    EXPECT_EQ(byte, 0);
    byte = 0x8E;
    EXPECT_EQ(IsLeadByte(17, &byte), 1);
    byte = 0x8F;
    EXPECT_EQ(IsLeadByte(17, &byte), 0);
    EXPECT_EQ(byte, 32);
    EXPECT_EQ(IsLeadByte(2, &byte), 0);

    EXPECT_EQ(ShouldRotate(0x13A40000u, 0x8141), 1);
    EXPECT_EQ(ShouldRotate(0x13A40000u, 0x8175), 1);
    EXPECT_EQ(ShouldRotate(0x13A40000u, 0x8181), 1);
    // The codes that turn are not one continuous run: 0x8180 stays upright although its neighbour
    // 0x8181 turns.
    EXPECT_EQ(ShouldRotate(0x13A40000u, 0x8180), 0);
    EXPECT_EQ(ShouldRotate(0x13A40000u, 0xFFFF), 0);
    EXPECT_EQ(ShouldRotate(0x17D20000u, 7887), 1);
    EXPECT_EQ(ShouldRotate(0x17D20000u, 7918), 0);
    EXPECT_EQ(FindRotate(PdfFontInit.rotate, 0, 1), 1);

    // Whether code 31 is accepted depends on the character set, not on the code alone.
    EXPECT_EQ(IsCharInRange(31, PDF_CHARSET_STANDARD), 0);
    EXPECT_EQ(IsCharInRange(31, 0x14E40100u), 1);
}

}  // namespace

namespace {

using namespace fonts_test;

TEST(Type3Text, KnownGlyphNamesAreShownAsASimpleFontWithTheExtension) {
    const char* font =
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 "
        "/LastChar 67 /Widths [50 60 70] /Encoding << /Differences [65 /A /g123 /eacute] >> "
        "/CharProcs << >> /Resources << >> >>";
    const char* content = "BT /F1 10 Tf 0 0 Td (ABCA) Tj ET";
    kord::DriveOptions on;
    on.extensions = VW_OPEN_EXT_TYPE3_TEXT;
    kord::DriveResult r = DriveFont(font, content, {}, on);
    // B's glyph name is unknown: skipped; C is eacute, WinAnsi 233.
    EXPECT_EQ(Chars(r), (std::vector<long>{'A', 233, 'A'}));
    auto widths = Calls(r, "SODeclareFontWidths");
    ASSERT_EQ(widths.size(), 1u);
    // 50 in glyph space times 0.01 is 0.5 em, so 500 in thousandths. B keeps its entry of 600
    // although it has no character.
    EXPECT_NE(widths[0].find("[[65, 500], [66, 600], [67, 700]]"), std::string::npos)
        << "Widths scaled by the FontMatrix";
    auto declared = Calls(r, "SODeclareFont");
    ASSERT_EQ(declared.size(), 1u);
    // The font dictionary has no /BaseFont, so the declared name is this fixed one.
    EXPECT_EQ(StrField(declared[0], "name"), "Type3");

    // Without the bit, or without a known name, nothing is shown.
    kord::DriveResult off = DriveFont(font, content);
    EXPECT_TRUE(Chars(off).empty());
    EXPECT_TRUE(Calls(off, "SODeclareFontWidths").empty());
    // /a65 is not taken as a known name, even though it contains the code of A.
    kord::DriveResult unknown = DriveFont(
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 "
        "/LastChar 65 /Widths [50] /Encoding << /Differences [65 /a65] >> /CharProcs << >> >>",
        content, {}, on);
    EXPECT_TRUE(Chars(unknown).empty());
}

TEST(Type3Text, AToUnicodeMapIsReadWithTheExtension) {
    const char* map =
        "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
        "1 beginbfchar\n<10> <524D>\nendbfchar\n";
    std::string stream = StreamBody(map);
    // /Widths has 17 entries for codes 0 to 16, and code 0x10 takes the last one. The FontMatrix
    // has a negative vertical scale, which must not keep the text from being shown.
    const char* font =
        "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 -0.001 0 0] /FirstChar 0 "
        "/LastChar 16 /Widths [1000 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1000] /Encoding << "
        "/Differences [0 /g0 16 /g2BE4] >> /CharProcs << >> /ToUnicode 22 0 R >>";
    const char* content = "BT /F1 10 Tf 0 0 Td <1010> Tj ET";
    kord::DriveOptions on;
    on.extensions = VW_OPEN_EXT_TYPE3_TEXT;
    kord::DriveResult r = DriveFont(font, content, {{22, stream}}, on);
    EXPECT_EQ(Chars(r), (std::vector<long>{0x524D, 0x524D}));
    auto sets = Calls(r, "SOSelectCharSet");
    ASSERT_FALSE(sets.empty());
    // The mapped characters are Unicode values, so they go out under the UTF-16 set that the
    // accents test also expects for its combining mark.
    EXPECT_EQ(Field(sets.back(), "charset"), 0x14B00000L);
    EXPECT_TRUE(Chars(DriveFont(font, content, {{22, stream}})).empty()) << "without the bit";
}

}  // namespace
