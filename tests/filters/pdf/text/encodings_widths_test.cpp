// Character sets, encodings, Differences and widths of fonts as the host
// receives them in font records and width tables.
#include <gtest/gtest.h>

#include "filters/pdf/text/text.h"
#include "tests/filters/pdf/text/fonts_fixture.h"

namespace {

using namespace fonts_test;

// Each test puts a small font dictionary and page content through DriveFont, which yields the
// recorded host calls, then checks fields of the font record, the width table or the characters
// shown. Fonts are mostly rows of a local Case table, run under SCOPED_TRACE so that a failure
// names its row. Numbers such as 21, 22, 23 and 24 in a font string are objects that the same
// DriveFont call must supply. The two strings here are shared by several tests, so a change to
// either alters the expected counts and characters further down.
const char* kDescendant =
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) "
    "/Ordering (Japan1) /Supplement 2 >> /DW 1000 /W [1 [500 600] 10 20 1000] >>";
// The code space is one byte wide, so each byte of a shown string is looked up by itself. Only
// 0x41 and 0x66 have entries, and the second gives two units, "f" and "i". The string carries no
// stream dictionary; its users wrap it and compute /Length from it.
const char* kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
    "2 beginbfchar\n<41> <0042>\n<66> <00660069>\nendbfchar\nendcmap end end\n";

// Gives the first font declaration, or an empty string when the host received none. Callers that
// go on to read fields assert that it is not empty where a missing record should stop the test.
std::string DeclaredRecord(const kord::DriveResult& r) {
    auto d = Calls(r, "SODeclareFont");
    return d.empty() ? "" : d[0];
}

TEST(Encodings, CharacterSetAndEncodingOfTheFontRecord) {
    // The numbers are the values expected in the record, in the order in which the loop compares
    // them. The two /Symbol rows differ only in /ToUnicode, which changes the character set and
    // the encoding and turns on both two_byte and has_tounicode. The unknown name /Bogus shares
    // encoding 2 with WinAnsi but not its character set.
    struct Case {
        const char* font;
        long charset, encoding, two_byte, vertical, tounicode;
    } cases[] = {
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding /WinAnsiEncoding >>", 0x14E40100,
         2, 0, 0, 0},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding /MacRomanEncoding >>", 0x00020100,
         1, 0, 0, 0},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding /Bogus >>", 0x00030100, 2, 0, 0,
         0},
        {"<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /90ms-RKSJ-V >>", 0x13A40000, 9,
         1, 1, 0},
        {"<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
         "/DescendantFonts [21 0 R] >>",
         0x17D10000, 23, 1, 0, 0},
        {"<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-V "
         "/DescendantFonts [21 0 R] >>",
         0x17D20000, 23, 1, 1, 0},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", 0x20000100, 3, 0, 0, 0},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", 0x20040100, 4, 0, 0, 0},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /ToUnicode 22 0 R >>", 0x14B00000, 33, 1,
         0, 1},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding 23 0 R >>", 0x14E40100, 2, 0, 0,
         0},
        {"<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding << /BaseEncoding "
         "/MacRomanEncoding >> >>",
         0x00020100, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        // All three objects go into every document, whether or not the row refers to them, so a
        // row can be added without touching this call. /Length counts the map text alone, not the
        // line break before endstream.
        kord::DriveResult r = DriveFont(
            c.font, "BT /F1 10 Tf (a) Tj ET",
            {{21, kDescendant},
             {22, "<< /Length " + std::to_string(strlen(kToUnicode)) + " >>\nstream\n" +
                      kToUnicode + "\nendstream"},
             {23,
              "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /Adieresis] "
              ">>"}});
        std::string rec = DeclaredRecord(r);
        ASSERT_FALSE(rec.empty());
        EXPECT_EQ(Field(rec, "charset"), c.charset);
        EXPECT_EQ(Field(rec, "encoding"), c.encoding);
        EXPECT_EQ(Field(rec, "two_byte"), c.two_byte);
        EXPECT_EQ(Field(rec, "vertical"), c.vertical);
        EXPECT_EQ(Field(rec, "has_tounicode"), c.tounicode);
        EXPECT_EQ(r.fatal_code, 0);
    }
}

TEST(Encodings, DifferencesMapCodesByGlyphName) {
    // 65 Adieresis (WinAnsi 196), 66 a custom name (kept), 67 space (kept),
    // 68 quotesingle (WinAnsi 39).
    const char* enc =
        "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /Adieresis /custom "
        "/space /quotesingle] >>";
    kord::DriveResult r =
        DriveFont("<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding 23 0 R >>",
                  "BT /F1 10 Tf 0 0 Td (ABCDE) Tj ET", {{23, enc}});
    // The record names the Encoding object by number and generation, here 23 and 0, as in the
    // font's "23 0 R".
    EXPECT_NE(DeclaredRecord(r).find("\"differences\": [23, 0]"), std::string::npos);
    // The names count up from 65: A becomes 196, B and C keep 66 and 67, and D becomes 39. E lies
    // past the end of the list and stays 69.
    EXPECT_EQ(Chars(r), (std::vector<long>{196, 66, 67, 39, 69}));

    // The same Encoding dictionary given directly.
    std::string direct =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding " + std::string(enc) + " >>";
    kord::DriveResult d = DriveFont(direct, "BT /F1 10 Tf 0 0 Td (ABCDE) Tj ET");
    EXPECT_EQ(Chars(d), (std::vector<long>{196, 66, 67, 39, 69}));
}

TEST(Encodings, OddDifferencesStopAtTheOddElement) {
    // Without a change A, B and C read 65, 66 and 67, so each row shows how far the walk got. Had
    // it gone on after the real or the array, /Aring would have put 197 in place of a later code.
    // In the row starting at -5, six names use up -5 to 0 and /Aring falls on 1, so no shown code
    // changes. In the row starting at 255, /Aring would be code 256 and must not wrap round to a
    // low code.
    struct Case {
        const char* differences;
        std::vector<long> chars;  // of (ABC)
    } cases[] = {
        {"[65 /Adieresis 1.5 /Aring]", {196, 66, 67}},    // a real stops the walk
        {"[65 /Adieresis [66] /Aring]", {196, 66, 67}},   // so does an array
        {"[300 /Adieresis 65 /Aring]", {197, 66, 67}},    // codes past 255 are skipped
        {"[-5 /a /b /c /d /e /f /Aring]", {65, 66, 67}},  // so are negative ones
        {"[255 /Adieresis /Aring]", {65, 66, 67}},
        {"[]", {65, 66, 67}},
        {"(not an array)", {65, 66, 67}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.differences);
        kord::DriveResult r =
            DriveFont("<< /Type /Font /Subtype /Type1 /BaseFont /Foo /Encoding 23 0 R >>",
                      "BT /F1 10 Tf 0 0 Td (ABC) Tj ET",
                      {{23, std::string("<< /BaseEncoding /WinAnsiEncoding /Differences ") +
                                c.differences + " >>"}});
        // A malformed array must not end the document; the characters are still given.
        EXPECT_EQ(r.fatal_code, 0);
        EXPECT_EQ(Chars(r), c.chars);
    }
}

TEST(Widths, SimpleFontWidthsAndTheirFallbacks) {
    // The fields are the record's space width, then the number of pairs in the width table and its
    // first pair. /Widths must hold LastChar - FirstChar + 1 numbers: 32 to 34 needs three, so two
    // of them bring the fallback with its 256 pairs. In the row with -3, that width becomes 0 and
    // gives no pair, which leaves two pairs from three numbers. In the row starting at 254 only
    // 254 and 255 count, and since the space is not covered, its width is expected to be 500.
    struct Case {
        const char* font;
        long space, pairs, first_pair_code, first_pair_width;
    } cases[] = {
        // Own widths, codes 32 to 126; 95 widths fill them.
        {"/FirstChar 32 /LastChar 34 /Widths [250 300 350]", 250, 3, 32, 250},
        // A wrong count, a non-number or LastChar before FirstChar: the
        // standard-14 widths of the family (TrueType Arial bold: Helvetica-Bold).
        {"/FirstChar 32 /LastChar 34 /Widths [250 300]", 276, 256, 0, 348},
        {"/FirstChar 32 /LastChar 34 /Widths [250 /x 300]", 276, 256, 0, 348},
        {"/FirstChar 34 /LastChar 32 /Widths [250 300 350]", 276, 256, 0, 348},
        {"", 276, 256, 0, 348},
        // Reals, negative and huge numbers are clamped to 0 .. 65535.
        {"/FirstChar 32 /LastChar 34 /Widths [250.4 -3 99999]", 250, 2, 32, 250},
        // LastChar past 255 keeps the widths up to 255.
        {"/FirstChar 254 /LastChar 257 /Widths [1 2 3 4]", 500, 2, 254, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        kord::DriveResult r =
            DriveFont(std::string("<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold ") +
                          c.font + " /FontDescriptor 24 0 R >>",
                      "BT /F1 10 Tf (a) Tj ET",
                      {{24, "<< /Type /FontDescriptor /Flags 32 /FontName /Foo >>"}});
        std::string rec = DeclaredRecord(r);
        auto widths = Calls(r, "SODeclareFontWidths");
        ASSERT_EQ(widths.size(), 1u);
        EXPECT_EQ(Field(rec, "space_width"), c.space);
        EXPECT_EQ(Field(widths[0], "count"), c.pairs);
        std::smatch m;
        // Only the first pair is captured. The match points into widths[0], so that string has to
        // stay unchanged until both groups are read.
        ASSERT_TRUE(std::regex_search(widths[0], m, std::regex(R"("pairs": \[\[(\d+), (\d+)\])")));
        EXPECT_EQ(std::stol(m[1]), c.first_pair_code);
        EXPECT_EQ(std::stol(m[2]), c.first_pair_width);
    }
}

TEST(Widths, SerifItalicTypeOneFallsBackToTimesItalic) {
    kord::DriveResult r =
        DriveFont("<< /Type /Font /Subtype /Type1 /BaseFont /Optima /FontDescriptor 24 0 R >>",
                  "BT /F1 10 Tf (a) Tj ET", {{24, "<< /Type /FontDescriptor /Flags 66 >>"}});
    std::string rec = DeclaredRecord(r);
    EXPECT_EQ(Field(rec, "family"), 2);
    EXPECT_EQ(Field(rec, "style"), 2);
    EXPECT_EQ(Field(rec, "space_width"), 244) << "Times-Italic 274 - 30";
}

TEST(Widths, CidWidthsFromW) {
    kord::DriveResult r = DriveFont(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [21 "
        "0 R] >>",
        "BT /F1 10 Tf <0001> Tj ET", {{21, kDescendant}});
    auto widths = Calls(r, "SODeclareFontWidths");
    ASSERT_EQ(widths.size(), 1u);
    // CIDs 1 and 2 come from the bracketed list and 10 to 20 from the range: 2 + 11 = 13. CIDs
    // that have only the /DW value add no pairs; it is reported once as the default.
    EXPECT_EQ(Field(widths[0], "count"), 13);
    EXPECT_EQ(Field(widths[0], "default"), 1000);
    EXPECT_NE(widths[0].find("[[1, 500], [2, 600], [10, 1000]"), std::string::npos);
    // The space takes the 500 of CID 1, the space in Adobe-Japan1, and not the default of 1000.
    EXPECT_EQ(Field(DeclaredRecord(r), "space_width"), 500);
}

TEST(Widths, MalformedWArraysEndTheWalk) {
    // Pairs are counted by hand from /W. In the first row CID 1 keeps 500, the name ends the
    // group, and 5 to 6 add two more, which makes 3. From 65530 up to the limit of 65535 there are
    // 6. A list starting at -3 puts its fourth width on CID 0, the only one in range. "[1 2]" has
    // no width after its two numbers and gives nothing.
    struct Case {
        const char* w;
        long pairs;
    } cases[] = {
        {"[1 [500 /x 600] 5 6 700]", 3},  // a name inside: that group ends, the walk goes on
        {"[20 10 500 1 1 300]", 1},       // a backwards range adds nothing
        {"[65530 70000 500]", 6},         // stops at 65535
        {"[/x 1 2 3]", 0},
        {"[1 2]", 0},
        {"[-3 [100 200 300 400]]", 1},
        {"(no array)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        std::string descendant =
            std::string(
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo "
                "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) >> /W ") +
            c.w + " >>";
        kord::DriveResult r = DriveFont(
            "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts "
            "[21 0 R] >>",
            "BT /F1 10 Tf <0001> Tj ET", {{21, descendant}});
        auto widths = Calls(r, "SODeclareFontWidths");
        // One table is declared even when /W yields no pairs, so a count of 0 is read from a real
        // call.
        ASSERT_EQ(widths.size(), 1u);
        EXPECT_EQ(Field(widths[0], "count"), c.pairs);
    }
}

TEST(Widths, DescendantFontsThatIsNotOneReference) {
    // The forms are an empty array, two references, a bare reference, a direct dictionary, a
    // string, and a reference to object 99, which this call does not supply.
    for (const char* d : {"[]", "[21 0 R 21 0 R]", "21 0 R", "[<< /Subtype /CIDFontType2 >>]",
                          "[(x)]", "[99 0 R]"}) {
        SCOPED_TRACE(d);
        kord::DriveResult r = DriveFont(
            std::string("<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
                        "/DescendantFonts ") +
                d + " >>",
            "BT /F1 10 Tf <00010002> Tj ET", {{21, kDescendant}});
        EXPECT_EQ(r.fatal_code, 0);
        // The codes are still read as two bytes each and come through as their own numbers, so a
        // missing descendant costs no characters.
        EXPECT_EQ(Chars(r), (std::vector<long>{1, 2}));
    }
}

TEST(Widths, ToUnicodeTextSplitsLigaturesAndReportsSpacing) {
    std::string cmap_stream = "<< /Length " + std::to_string(strlen(kToUnicode)) + " >>\nstream\n" +
                              kToUnicode + "\nendstream";
    kord::DriveResult r = DriveFont(
        "<< /Type /Font /Subtype /TrueType /BaseFont /Foo /FirstChar 65 /LastChar 102 /Widths [" +
            std::string(38 * 4, ' ').replace(0, 3, "500") + "] /ToUnicode 22 0 R >>",
        "BT /F1 10 Tf 2 Tc 0 0 Td (Af\\001) Tj ET", {{22, cmap_stream}});
    // A -> B; f -> "f" "i" with Tc 0 around the pair; 0x01 unmapped -> U+FFFD,
    // after a word gap, since Tc counts again there.
    EXPECT_EQ(Chars(r), (std::vector<long>{66, 'f', 'i', -14, 0xFFFD}));
    std::vector<long> spacing;
    for (const std::string& line : r.lines)
        if (Has(line, "SOSetTaggedValue") && Field(line, "group") == 62)
            spacing.push_back(Field(line, "v1"));
    // At least two spacing values must be reported, one of them 0 for the split ligature. Their
    // order is not checked.
    ASSERT_GE(spacing.size(), 2u);
    EXPECT_NE(std::find(spacing.begin(), spacing.end(), 0), spacing.end());
}

}  // namespace

namespace {

using namespace fonts_test;

TEST(Widths, AnUnmappedGlyphNumberDoesNotShadowAMappedCode) {
    // CID 3 maps to the space; CIDs 32 and 33 are not mapped and keep their
    // numbers, the values of the space and of "!" (CID 4).
    const char* map =
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "1 beginbfrange\n<0003> <0004> <0020>\nendbfrange\n";
    std::string stream = StreamBody(map);
    // /W gives CIDs 3 and 4 the widths 300 and 400, which the map moves to codes 32 and 33. The
    // second group gives CIDs 32 and 33 a width of 0 and CID 34 a width of 700; CID 34 is unmapped
    // as well and keeps its number.
    kord::DriveResult r = DriveFont(
        "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H "
        "/DescendantFonts [21 0 R] /ToUnicode 22 0 R >>",
        "BT /F1 10 Tf <0003> Tj ET",
        {{21,
          "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << "
          "/Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
          "/W [3 [300 400] 32 [0 0 700]] >>"},
         {22, stream}});
    auto widths = Calls(r, "SODeclareFontWidths");
    ASSERT_EQ(widths.size(), 1u);
    // The closing brackets are part of the searched text, so these three pairs must end the list.
    // The zero widths of CIDs 32 and 33 may neither replace 300 and 400 nor add pairs of their
    // own.
    EXPECT_NE(widths[0].find("[[32, 300], [33, 400], [34, 700]]"), std::string::npos) << widths[0];
}

}  // namespace
