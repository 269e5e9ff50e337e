// CMaps read as tokens (VW_OPEN_EXT_CMAP_TOKENS): the layout of the text
// does not matter, ranges of any size cost one entry, codes take 1 to 4
// bytes by the code space, later definitions win, a bad entry is skipped
// and the rest kept, and hostile maps stay bounded. Through documents: the
// OCR range and damaged maps give their text with the bit and the designed
// result without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filters/pdf/lifecycle/doc_records.h"
#include "filters/pdf/lifecycle/heap.h"
#include "tests/filters/pdf/text/cmap_fixture.h"
#include "tests/filters/pdf/text/fonts_fixture.h"
#include "tests/support/commands.h"
#include "tests/support/temp_dir.h"

namespace {

using Units = std::vector<uint16_t>;

class CMapTokensTest : public cmap_test::CMapTest {
  protected:
    void SetUp() override {
        CMapTest::SetUp();
        proc->res.options |= VW_OPEN_EXT_CMAP_TOKENS;
    }
    // A code's translation: its length, status and units.
    struct Expect {
        std::vector<uint8_t> code;
        uint8_t length;
        PdfStatus status;
        Units units;
    };
    void Check(const Expect& e) {
        Result r = Translate(e.code);
        EXPECT_EQ(r.length, e.length);
        EXPECT_EQ(r.status, e.status);
        EXPECT_EQ(r.units, e.units);
    }
};

const std::string kSpace = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";

TEST_F(CMapTokensTest, TheLayoutOfTheTextDoesNotMatter) {
    const char* layouts[] = {
        // One entry per line, as the line reader wants it.
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
        "2 beginbfchar\n<0003> <0020>\n<0024> <0041>\nendbfchar\n"
        "1 beginbfrange\n<0041> <0043> <0061>\nendbfrange\n"
        "1 beginbfchar\n<0050> <00660069>\nendbfchar\nendcmap\nend\nend\n",
        // Everything on one line.
        "begincmap 1 begincodespacerange <0000> <FFFF> endcodespacerange 2 beginbfchar <0003> "
        "<0020> <0024> <0041> endbfchar 1 beginbfrange <0041> <0043> <0061> endbfrange 1 "
        "beginbfchar <0050> <00660069> endbfchar endcmap",
        // Tokens split over lines, CR line ends, tabs.
        "1 begincodespacerange\r<0000>\r<FFFF>\rendcodespacerange\r2 beginbfchar\r<0003>\r\t"
        "<0020>\r<0024>\r<0041>\rendbfchar\r1\rbeginbfrange\r<0041>\r<0043>\r<0061>\r"
        "endbfrange 1 beginbfchar <0050>\r<00660069> endbfchar",
        // Blanks and line breaks inside the hex strings; comments.
        "% a comment <0024> <0058>\n1 begincodespacerange <00 00> <FF FF> endcodespacerange\n"
        "2 beginbfchar <00 03> < 0020 > <0024> <00\n41> endbfchar % <0041> <0058>\n"
        "1 beginbfrange <0041> <0043> <00 61> endbfrange 1 beginbfchar <0050> <0066 0069> "
        "endbfchar",
    };
    for (const char* text : layouts) {
        SCOPED_TRACE(text);
        ASSERT_EQ(Parse(text), PDF_OK);
        Result space = Translate({0x00, 0x03});
        EXPECT_EQ(space.length, 2);
        EXPECT_EQ(space.units, Units{0x20});
        EXPECT_EQ(Translate({0x00, 0x24}).units, Units{0x41});
        EXPECT_EQ(Translate({0x00, 0x43}).units, Units{0x63}) << "range offset";
        EXPECT_EQ(Translate({0x00, 0x50}).units, (Units{0x66, 0x69}));
        EXPECT_EQ(Translate({0x00, 0x44}).status, PDF_ERR_NOT_MAPPED);
    }
    // Without the extension the one-line map reads as nothing.
    proc->res.options &= ~static_cast<uint32_t>(VW_OPEN_EXT_CMAP_TOKENS);
    ASSERT_EQ(Parse(layouts[1]), PDF_OK);
    EXPECT_NE(Translate({0x00, 0x24}).units, Units{0x41});
}

TEST_F(CMapTokensTest, RangesOfAnySizeAreOneEntryMappedArithmetically) {
    // The range Tesseract writes for its glyphless font, one that runs past
    // U+FFFF, four-byte codes over the whole code space, and a multi-unit
    // destination, which counts on its last unit.
    const std::string ocr = kSpace + "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\n";
    const std::string shifted = kSpace + "1 beginbfrange\n<0000> <FFFF> <0020>\nendbfrange\n";
    const std::string wide =
        "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
        "1 beginbfrange <00000000> <FFFFFFFF> <0000> endbfrange";
    const std::string pairs = kSpace + "1 beginbfrange\n<0100> <01FF> <00660061>\nendbfrange\n";
    const std::pair<const std::string*, Expect> cases[] = {
        {&ocr, {{0x00, 0x41}, 2, PDF_OK, {0x41}}},
        {&ocr, {{0x4E, 0x2D}, 2, PDF_OK, {0x4E2D}}},
        {&ocr, {{0xFF, 0xFF}, 2, PDF_OK, {0xFFFF}}},
        {&ocr, {{0xF7, 0x01}, 2, PDF_OK, {0x0E34}}},  // a Thai presentation form
        {&ocr, {{0xF7, 0x1B}, 2, PDF_OK, {0xF71B}}},
        {&shifted, {{0xFF, 0xDF}, 2, PDF_OK, {0xFFFF}}},
        {&shifted, {{0xFF, 0xE0}, 2, PDF_ERR_NOT_MAPPED, {}}},
        {&wide, {{0x00, 0x00, 0x00, 0x41}, 4, PDF_OK, {0x41}}},
        {&wide, {{0x00, 0x01, 0x00, 0x00}, 4, PDF_ERR_NOT_MAPPED, {}}},
        {&pairs, {{0x01, 0x02}, 2, PDF_OK, {0x66, 0x63}}},
    };
    for (const auto& [text, expect] : cases) {
        SCOPED_TRACE(*text);
        ASSERT_EQ(Parse(*text), PDF_OK);
        // One entry, or three and one for each Thai form the range covers.
        EXPECT_LE(map()->token_mappings.count, 29u) << "no entry per code";
        EXPECT_LT(proc->res.heap.bytes, 4096u);
        Check(expect);
    }
}

TEST_F(CMapTokensTest, CodesTakeOneToFourBytesByTheCodeSpace) {
    ASSERT_EQ(Parse("4 begincodespacerange <00> <7F> <8140> <9FFC> <A00000> <A0FFFF>\n"
                    "<B0000000> <B0FFFFFF> endcodespacerange\n"
                    "4 beginbfchar <41> <0041> <8140> <3000> <A01234> <4E00> <B0000001> <4E01>\n"
                    "endbfchar"),
              PDF_OK);
    const Expect cases[] = {
        {{0x41, 0x81}, 1, PDF_OK, {0x41}},
        {{0x81, 0x40}, 2, PDF_OK, {0x3000}},
        {{0xA0, 0x12, 0x34}, 3, PDF_OK, {0x4E00}},
        {{0xB0, 0x00, 0x00, 0x01}, 4, PDF_OK, {0x4E01}},
        {{0x90, 0x41}, 2, PDF_ERR_NOT_MAPPED, {}},
        // Each byte within its bounds: FD is above the second byte's FC.
        {{0x81, 0xFD}, 2, PDF_ERR_OUTSIDE_CODE_SPACE, {}},
        // No range takes C0: the shortest length is skipped.
        {{0xC0, 0x41}, 1, PDF_ERR_OUTSIDE_CODE_SPACE, {}},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.code[0]);
        Check(e);
    }
}

TEST_F(CMapTokensTest, ArraysNamesAndAMapWithoutCodeSpace) {
    // No code space: codes are read by the lengths of the source codes.
    ASSERT_EQ(Parse("2 beginbfrange <10> <13> [<0041> <zz> <00660066>] <20> <20> [<0058> <0059>]\n"
                    "endbfrange 3 beginbfchar <30> /space <31> /Adieresis <32> /nosuchglyph\n"
                    "endbfchar"),
              PDF_OK);
    EXPECT_EQ(Translate({0x10}).units, Units{0x41});
    EXPECT_EQ(Translate({0x11}).status, PDF_ERR_NOT_MAPPED) << "a bad element skips its code";
    EXPECT_EQ(Translate({0x12}).units, (Units{0x66, 0x66}));
    EXPECT_EQ(Translate({0x13}).status, PDF_ERR_NOT_MAPPED) << "array shorter than the range";
    EXPECT_EQ(Translate({0x20}).units, Units{0x58}) << "extra strings ignored";
    EXPECT_EQ(Translate({0x30}).units, Units{0x20});
    EXPECT_EQ(Translate({0x31}).units, Units{0xC4});
    EXPECT_EQ(Translate({0x32}).status, PDF_ERR_NOT_MAPPED);
    EXPECT_EQ(Translate({0x32}).length, 1);
}

TEST_F(CMapTokensTest, LaterDefinitionsWinWhereMappingsOverlap) {
    ASSERT_EQ(Parse(kSpace + "1 beginbfrange <0000> <FFFF> <0000> endbfrange\n"
                             "1 beginbfchar <0041> <0058> endbfchar\n"
                             "2 beginbfrange <0100> <010F> <0200> <0108> <0117> <0300> endbfrange\n"
                             "1 beginbfchar <0500> <0041> endbfchar\n"
                             "1 beginbfrange <04F0> <050F> <0061> endbfrange"),
              PDF_OK);
    const std::pair<uint16_t, uint16_t> expected[] = {
        {0x0040, 0x40},  {0x0041, 0x58},  {0x0042, 0x42}, {0x0107, 0x207}, {0x0108, 0x300},
        {0x0117, 0x30F}, {0x0118, 0x118}, {0x0500, 0x71}, {0x04F0, 0x61},  {0xFFFF, 0xFFFF},
    };
    for (const auto& [code, unit] : expected) {
        SCOPED_TRACE(code);
        EXPECT_EQ(Translate({static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)}).units,
                  Units{unit});
    }
    // Disjoint and sorted: each lookup is one halving search.
    const auto* m = static_cast<const CMapTokenMapping*>(map()->token_mappings.block);
    for (uint32_t i = 1; i < map()->token_mappings.count; ++i) EXPECT_GT(m[i].low, m[i - 1].high);
}

TEST_F(CMapTokensTest, ABadEntryIsSkippedAndTheRestKept) {
    const char* bad[] = {
        "<002E> <002Eq",                       // a lost ">" at the line end (a damaged file)
        "<002E <002E> <002E>",                 // a lost ">" before the next string
        "<00z1> <00z1> <0041>",                // junk inside a string
        "<002E> 002E <002E>",                  // a number in a string's place
        "<0043> <0041> <0061>",                // running backwards
        "<41> <0043> <0061>",                  // bounds of different lengths
        "<0000000041> <0000000041> <0061>",    // a five-byte code
        "<0041> <0041> <>",                    // an empty destination
        "/junk <0041> <0061>",                 // a name in a string's place
        "<0041> <0041> 12345678901234567890",  // a number for a destination
    };
    for (const char* entry : bad) {
        SCOPED_TRACE(entry);
        ASSERT_EQ(Parse(kSpace + "3 beginbfrange\n<0030> <0039> <0030>\n" + entry +
                        "\n<0061> <007A> <0061>\nendbfrange\n"
                        "1 beginbfchar\n<0020> <0020>\nendbfchar\n"),
                  PDF_OK);
        EXPECT_EQ(Translate({0x00, 0x35}).units, Units{0x35});
        EXPECT_EQ(Translate({0x00, 0x7A}).units, Units{0x7A});
        EXPECT_EQ(Translate({0x00, 0x20}).units, Units{0x20});
    }
    // Entries that swallow what follows them still end at their block's end.
    ASSERT_EQ(Parse(kSpace + "2 beginbfrange <0030> <0039> <0030> <0041> <0041> [<0061>\n"
                             "<0062> endbfrange 1 beginbfchar <0020> <0020> endbfchar"),
              PDF_OK);
    EXPECT_EQ(Translate({0x00, 0x41}).units, Units{0x61});
    EXPECT_EQ(Translate({0x00, 0x20}).units, Units{0x20});
}

TEST_F(CMapTokensTest, HostileMapsEndWithADefinedResultInBoundedMemory) {
    std::string one_line = kSpace + "-7 beginbfchar ";
    char entry[32];
    for (uint32_t i = 0; i < 500000; ++i) {
        snprintf(entry, sizeof entry, "<%04X> <%04X> ", i & 0xFFFF, (i + 1) & 0xFFFF);
        one_line += entry;
    }
    one_line += "endbfchar";
    std::string long_destination = kSpace + "1 beginbfchar <0041> <";
    for (int i = 0; i < 10000; ++i) long_destination += "0061";
    long_destination += "> endbfchar";
    struct Case {
        const char* what;
        std::string text;
        std::vector<uint8_t> code;
        Units units;
    } cases[] = {
        {"10^6 tokens on one line", one_line, {0x12, 0x34}, {0x1235}},
        {"a destination of 10^4 units", long_destination, {0x00, 0x41}, Units(255, 0x61)},
        {"counts huge and negative",
         kSpace + "99999999999999999999 beginbfchar <0041> <0061> endbfchar -1 beginbfrange "
                  "<0050> <0051> <0070> endbfrange",
         {0x00, 0x51},
         {0x71}},
        {"nested and escaped strings",
         "/Registry (Adobe (nested) \\) still) def " + kSpace +
             "1 beginbfchar <0041> <0061> endbfchar",
         {0x00, 0x41},
         {0x61}},
        {"an unterminated string",
         kSpace + "1 beginbfchar <0041> <0061> (endbfchar <0042> <0062>",
         {0x00, 0x41},
         {0x61}},
        {"an unterminated hex string",
         kSpace + "1 beginbfchar <0041> <0061> <0042> <00",
         {0x00, 0x41},
         {0x61}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Parse(c.text), PDF_OK);
        EXPECT_EQ(Translate(c.code).units, c.units);
        EXPECT_LT(proc->res.heap.bytes, 16u << 20);
    }
}

TEST_F(CMapTokensTest, MemoryFailuresEndTheParseWithoutLeaks) {
    const std::string text = kSpace +
                             "2 beginbfrange <0000> <FFFF> <0000> <0041> <0042> [<0058> <0059>] "
                             "endbfrange 1 beginbfchar <0041> <00660069> endbfchar";
    for (int32_t n = 0; n < 16; ++n) {
        SCOPED_TRACE(n);
        PdfHeapFailAfter(proc, n);
        PdfStatus status = Parse(text);
        PdfHeapFailAfter(proc, -1);
        EXPECT_TRUE(status == PDF_OK || status == PDF_ERR_MEMORY) << status;
        if (status == PDF_OK) {
            EXPECT_EQ(Translate({0x00, 0x42}).units, Units{0x59});
        }
        CMapDestroy(map(), proc);
        EXPECT_EQ(proc->res.heap.blocks, 0u);
    }
}

// ---- Through documents ------------------------------------------------------

using namespace fonts_test;

// A Type 0 font with Identity-H codes and the given ToUnicode map, showing
// `content`; the characters with and without the extension.
std::pair<std::vector<long>, std::vector<long>> ShowBoth(const std::string& map,
                                                         const std::string& content) {
    std::vector<long> chars[2];
    for (int with = 0; with < 2; ++with) {
        kord::DriveOptions o;
        o.extensions = with ? VW_OPEN_EXTENSIONS : 0;
        kord::DriveResult r = DriveFont(
            "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H "
            "/DescendantFonts [21 0 R] /ToUnicode 22 0 R >>",
            content,
            {{21,
              "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont /CIDSystemInfo "
              "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500 >>"},
             {22, StreamBody(map)}},
            o);
        EXPECT_EQ(r.fatal_code, 0);
        chars[with] = Chars(r);
    }
    return {chars[0], chars[1]};
}

TEST(CMapTokenDocuments, TheOcrRangeGivesTheText) {
    auto [strict, tokens] =
        ShowBoth("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n" + kSpace +
                     "1 beginbfrange\n<0000> <FFFF> <0000>\nendbfrange\nendcmap end end\n",
                 "BT /F1 10 Tf 0 0 Td <005300630061006E> Tj ET");
    EXPECT_EQ(tokens, Codes("Scan"));
    EXPECT_TRUE(strict.empty()) << "the designed reader keeps no output for the range";
}

TEST(CMapTokenDocuments, ADamagedEntryLosesOnlyItself) {
    // The damage of a real file: one bfrange line lost its ">" and the
    // designed reader drops the whole map, at every Tj again.
    std::string content = "BT /F1 10 Tf 0 0 Td";
    for (int i = 0; i < 200; ++i) content += " <00410062> Tj";
    auto [strict, tokens] =
        ShowBoth(kSpace +
                     "2 beginbfrange\n<0041> <005A> <0041>\n<0061> <007A> <0061>\n"
                     "endbfrange\n2 beginbfrange\n<0030> <0039> <0030>\n<002E> <002Eq\n"
                     "endbfrange\n",
                 content + " ET");
    std::vector<long> want;
    for (int i = 0; i < 200; ++i) want.insert(want.end(), {'A', 'b'});
    EXPECT_EQ(tokens, want);
    EXPECT_TRUE(strict.empty()) << "the failing map ends the page as designed";
}

// The words of a text.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The page's words: the characters after the first section starts.
std::vector<std::string> PageWords(const kord::DriveResult& r) {
    std::string text;
    bool page = false;
    for (const std::string& line : r.lines) {
        page = page || line.rfind(R"({"entry": "VwStreamSection")", 0) == 0;
        if (page && Has(line, "SOEmitChar")) {
            long c = Field(line, "code");
            text += c < 128 ? static_cast<char>(c) : '?';
        }
        if (page && Has(line, "SOEmitSpecialChar")) text += ' ';
    }
    return Words(text);
}

TEST(CMapTokenDocuments, ATesseractScanGivesTheWordsItRecognised) {
    using kord::test::HaveTool;
    KORD_REQUIRE_OR_SKIP(HaveTool("tesseract") && HaveTool("convert") && HaveTool("qpdf"),
                         "tesseract, ImageMagick and qpdf are needed");
    const kord::test::TempDir dir("kord_ocr");
    ASSERT_TRUE(kord::test::RunQuiet(
        "cd '" + dir.str() +
        "' && convert -size 1400x200 xc:white -font DejaVu-Sans -pointsize 48 -fill black "
        "-annotate +40+120 'Recognised words come back as text' page.png && "
        "tesseract page.png ocr pdf txt && qpdf --object-streams=disable ocr.pdf classic.pdf"));
    std::ifstream txt(dir / "ocr.txt");
    const std::vector<std::string> known =
        Words(std::string(std::istreambuf_iterator<char>(txt), {}));
    ASSERT_GE(known.size(), 4u);
    for (uint32_t extensions : {0u, static_cast<uint32_t>(VW_OPEN_EXTENSIONS)}) {
        SCOPED_TRACE(extensions);
        kord::DriveOptions o;
        o.extensions = extensions;
        o.no_images = true;
        kord::DriveResult r = kord::DriveFile((dir / "classic.pdf").string(), o);
        EXPECT_EQ(r.fatal_code, 0);
        if (extensions)
            EXPECT_EQ(PageWords(r), known);
        else
            EXPECT_TRUE(PageWords(r).empty())
                << "the designed reader keeps no output for the range";
    }
}

}  // namespace
