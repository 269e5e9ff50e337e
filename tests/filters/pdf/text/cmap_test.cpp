/*
 * Parses small CMap texts and translates character codes through the result, covering code spaces,
 * single codes, ranges, malformed input and failing memory. The fixture keeps one map for a test:
 * its Parse destroys the old contents before reading new text, and TearDown destroys what is left.
 * Its Translate pads the code to four bytes and holds the map's block locked during the lookup,
 * which the output units need. A code has to lie in a code space before its mapping is looked up,
 * so the two failures have different statuses. The hex helpers are tested at the end without a
 * map.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filters/pdf/lifecycle/heap.h"
#include "filters/pdf/text/text_layout.h"
#include "host/io/host_io.h"
#include "tests/filters/pdf/text/cmap_fixture.h"

namespace {

using cmap_test::CMapTest;

// A bfrange stands between two bfchar blocks, so entries from several sections have to end up in
// one map. The memory failure and locking tests use this text too.
const char* kTwoByte =
    "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
    "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
    "2 beginbfchar\n<0003> <0020>\n<0024> <0041>\nendbfchar\n"
    "1 beginbfrange\n<0041> <0043> <0061>\nendbfrange\n"
    "1 beginbfchar\n<0050> <00660069>\nendbfchar\n"
    "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

TEST_F(CMapTest, TwoByteMapCharsRangesAndMultiUnitDestinations) {
    ASSERT_EQ(Parse(kTwoByte), PDF_OK);
    // The mode is 2 when the codes are two bytes long, 1 when they are one byte long and 0 when
    // lengths are mixed, as the next two tests show.
    EXPECT_EQ(map()->code_length_mode, 2u);
    Result a = Translate({0x00, 0x24});
    EXPECT_EQ(a.status, PDF_OK);
    EXPECT_EQ(a.length, 2);
    EXPECT_EQ(a.units, std::vector<uint16_t>{0x41});
    EXPECT_EQ(Translate({0x00, 0x03}).units, std::vector<uint16_t>{0x20});
    EXPECT_EQ(Translate({0x00, 0x41}).units, std::vector<uint16_t>{0x61});
    // 0x0043 is two past the start of its range, so 0x61 + 2 = 0x63. The range is stored with its
    // first destination, and the fixture adds the offset to the last unit.
    EXPECT_EQ(Translate({0x00, 0x43}).units, std::vector<uint16_t>{0x63}) << "offset added";
    EXPECT_EQ(Translate({0x00, 0x50}).units, (std::vector<uint16_t>{0x66, 0x69}));
    // 0x0044 is one past the range and 0x0001 comes before the first entry. Both are inside the
    // code space, so they are unmapped, not outside.
    EXPECT_EQ(Translate({0x00, 0x44}).status, PDF_ERR_NOT_MAPPED);
    EXPECT_EQ(Translate({0x00, 0x01}).status, PDF_ERR_NOT_MAPPED);
}

// The code space claims two bytes, but the source code <20> has one, and the source wins: the
// lookup uses up 0x20 and leaves 0x41 for the next character. The text also has CR LF line ends.
TEST_F(CMapTest, OneByteSourceTurnsTheCodeSpaceOneByte) {
    ASSERT_EQ(Parse("1 begincodespacerange\r\n<0000> <FFFF>\r\nendcodespacerange\r\n"
                    "1 beginbfchar\r\n<20> <0020>\r\nendbfchar\r\n"),
              PDF_OK);
    EXPECT_EQ(map()->code_length_mode, 1u);
    Result r = Translate({0x20, 0x41});
    EXPECT_EQ(r.length, 1);
    EXPECT_EQ(r.units, std::vector<uint16_t>{0x20});
}

TEST_F(CMapTest, CodeSpacesOfMixedLengthsAndSeveralBlocks) {
    ASSERT_EQ(Parse("1 begincodespacerange\n<00> <80>\nendcodespacerange\n"
                    "1 begincodespacerange\n<8140> <9FFC>\nendcodespacerange\n"
                    "2 beginbfchar\n<41> <0041>\n<8140> <3000>\nendbfchar\n"),
              PDF_OK);
    EXPECT_EQ(map()->code_space.count, 2u) << "the second block adds to the first";
    EXPECT_EQ(map()->code_length_mode, 0u);
    // 0x41 is complete in the one-byte space, so the 0x81 after it must not be taken along,
    // although it could begin a two-byte code.
    Result one = Translate({0x41, 0x81});
    EXPECT_EQ(one.length, 1);
    EXPECT_EQ(one.units, std::vector<uint16_t>{0x41});
    Result two = Translate({0x81, 0x40});
    EXPECT_EQ(two.length, 2);
    EXPECT_EQ(two.units, std::vector<uint16_t>{0x3000});
    EXPECT_EQ(Translate({0x9F, 0xFD}).status, PDF_ERR_OUTSIDE_CODE_SPACE)
        << "second byte above the high bound at the high first byte";
    // 0xA0 is above the single-byte space and above the highest first byte, 0x9F.
    EXPECT_EQ(Translate({0xA0, 0x00}).status, PDF_ERR_OUTSIDE_CODE_SPACE);
}

// The entry for 0x0041 is there, but the code space is tested first and has no ranges to match.
TEST_F(CMapTest, NoCodeSpaceMeansEveryCodeIsOutside) {
    ASSERT_EQ(Parse("1 beginbfchar\n<0041> <0041>\nendbfchar\n"), PDF_OK);
    EXPECT_EQ(Translate({0x00, 0x41}).status, PDF_ERR_OUTSIDE_CODE_SPACE);
}

TEST_F(CMapTest, ThaiPresentationFormsMapBackToTheThaiBlock) {
    // F706 is replaced before the range is laid out: the range runs on from
    // U+0E49. F700 is kept, so the range is split code by code.
    ASSERT_EQ(Parse("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                    "2 beginbfrange\n<0001> <0003> <F706>\n<0011> <0013> <F700>\nendbfrange\n"
                    "1 beginbfchar\n<0020> <F71A>\nendbfchar\n"),
              PDF_OK);
    // The second range shows why it is split: F700, F701 and F702 follow one another, but their
    // Thai characters 0E10, 0E34 and 0E35 do not, so one start plus an offset would be wrong.
    const uint16_t expected[][2] = {{0x01, 0x0E49}, {0x02, 0x0E4A}, {0x03, 0x0E4B}, {0x11, 0x0E10},
                                    {0x12, 0x0E34}, {0x13, 0x0E35}, {0x20, 0x0E3A}};
    for (const auto& e : expected)
        EXPECT_EQ(Translate({0x00, static_cast<uint8_t>(e[0])}).units, std::vector<uint16_t>{e[1]})
            << std::hex << e[0];
    // One past F71A, the highest private code mapped above; such values come back unchanged.
    EXPECT_EQ(MapPrivateThaiToUnicode(0xF71B), 0xF71B);
    EXPECT_EQ(MapPrivateThaiToUnicode(0x0041), 0x0041);
}

// Strings are paired with codes from the low end of the range. The first range has three codes and
// two strings, the second one code and two strings, so each side runs short once.
TEST_F(CMapTest, ArrayDestinationsMapCodeByCode) {
    ASSERT_EQ(Parse("1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                    "2 beginbfrange\n<10> <12> [<0041> <00660066> ]\n"
                    "<20> <20> [<0058> <0059>]\nendbfrange\n"),
              PDF_OK);
    EXPECT_EQ(Translate({0x10}).units, std::vector<uint16_t>{0x41});
    EXPECT_EQ(Translate({0x11}).units, (std::vector<uint16_t>{0x66, 0x66}));
    EXPECT_EQ(Translate({0x12}).status, PDF_ERR_NOT_MAPPED) << "array shorter than the range";
    EXPECT_EQ(Translate({0x20}).units, std::vector<uint16_t>{0x58}) << "extra strings ignored";
}

// 0x0000 to 0x1387 is 5000 codes. The code tried, 0x0500, lies inside: the lookup succeeds with a
// count of zero, so a caller must not take PDF_OK to mean that there is a unit to read.
TEST_F(CMapTest, WideRangeEndsItsBlockAndGivesNoCharacters) {
    ASSERT_EQ(Parse("1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                    "2 beginbfrange\n<0000> <1387> <0041>\n<2000> <2001> <0061>\nendbfrange\n"
                    "1 beginbfrange\n<3000> <3001> <0030>\nendbfrange\n"),
              PDF_OK);
    Result wide = Translate({0x05, 0x00});
    EXPECT_EQ(wide.status, PDF_OK);
    EXPECT_TRUE(wide.units.empty()) << "no output units are invented";
    EXPECT_EQ(Translate({0x20, 0x00}).status, PDF_ERR_NOT_MAPPED) << "rest of the block skipped";
    EXPECT_EQ(Translate({0x30, 0x01}).units, std::vector<uint16_t>{0x31}) << "later block read";
}

TEST_F(CMapTest, MalformedMaps) {
    // A valid two-byte code space, put in front of the cases about mappings so that their codes do
    // not fail for lying outside.
    const std::string space = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    struct Case {
        const char* what;
        std::string text;
        PdfStatus status;
        // Left empty where there is nothing to translate, as after a failed parse.
        std::vector<uint8_t> code;  // translated after a successful parse
        // Empty means that no character may come out, whether by a failing status or by a count of
        // zero. For the odd-length destination <061> the last digit is paired with the closing
        // bracket: 0x31 * 16 + 0x3E = 0x34E, of which the low byte 0x4E stays, so the unit is
        // 0x064E.
        std::vector<uint16_t> units;
    } cases[] = {
        {"three-byte code space",
         "1 begincodespacerange\n<000000> <FFFFFF>\nendcodespacerange\n",
         PDF_ERR_NOT_MAPPED,
         {},
         {}},
        {"code space line without its high end",
         "1 begincodespacerange\n<00>\n",
         PDF_ERR_NOT_MAPPED,
         {},
         {}},
        {"empty code space bounds",
         "1 begincodespacerange\n<> <>\nendcodespacerange\n",
         PDF_OK,
         {0x00, 0x41},
         {}},
        {"broken bfchar line ends only its block",
         space + "3 beginbfchar\n<0041> <0061>\n<0042 <0062>\n<0043> <0063>\nendbfchar\n"
                 "1 beginbfchar\n<0044> <0064>\nendbfchar\n",
         PDF_OK,
         {0x00, 0x44},
         {0x64}},
        {"bfrange syntax error ends the parse",
         space + "1 beginbfrange\n<0041> 0043 <0061>\n",
         PDF_ERR_NOT_MAPPED,
         {},
         {}},
        {"backwards range is dropped",
         space + "2 beginbfrange\n<0043> <0041> <0061>\n<0050> <0050> <0070>\nendbfrange\n",
         PDF_OK,
         {0x00, 0x50},
         {0x70}},
        {"count larger than the block",
         space + "9 beginbfrange\n<0041> <0041> <0061>\nendbfrange\n"
                 "4294967295 beginbfchar\n<0042> <0062>\nendbfchar\n",
         PDF_OK,
         {0x00, 0x42},
         {0x62}},
        {"count smaller than the block",
         space + "1 beginbfchar\n<0041> <0061>\n<0042> <0062>\nendbfchar\n",
         PDF_OK,
         {0x00, 0x42},
         {}},
        {"odd-length destination",
         space + "1 beginbfchar\n<0041> <061>\nendbfchar\n",
         PDF_OK,
         {0x00, 0x41},
         {0x0600 | (('1' * 16 + '>') & 0xFF)}},
        {"destination of five digits",
         space + "1 beginbfchar\n<0041> <00610>\nendbfchar\n",
         PDF_OK,
         {0x00, 0x41},
         {0x61}},
        {"destination cut by the line end",
         space + "1 beginbfchar\n<0041> <",
         PDF_OK,
         {0x00, 0x41},
         {}},
        {"last line without a line end is lost",
         space + "1 beginbfchar\n<0041> <0061>",
         PDF_OK,
         {0x00, 0x41},
         {}},
        {"count of zero",
         space + "0 beginbfrange\nendbfrange\n0 begincodespacerange <00> <FF>\n",
         PDF_OK,
         {0x00, 0x41},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Parse(c.text), c.status);
        if (c.status != PDF_OK) {
            // Some maps fail after a valid code space has been read, so the parser has to end with
            // no mappings on those paths too.
            EXPECT_EQ(map()->mappings.count, 0u) << "a failed parse leaves nothing to use";
            continue;
        }
        if (c.code.empty()) continue;
        Result r = Translate(c.code);
        if (c.units.empty()) {
            EXPECT_TRUE(r.status != PDF_OK || r.units.empty());
        } else {
            EXPECT_EQ(r.units, c.units);
        }
    }
}

// The mapping stands at the start of the line, ahead of 3 MiB of spaces, so it survives the cut.
TEST_F(CMapTest, VeryLongLinesAreCutNotGrownWithoutBound) {
    std::string text =
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n1 beginbfchar\n"
        "<0041> <0061>" +
        std::string(3u << 20, ' ') + "\nendbfchar\n";
    ASSERT_EQ(Parse(text), PDF_OK);
    EXPECT_EQ(Translate({0x00, 0x41}).units, std::vector<uint16_t>{0x61});
    // Less than the line's own length, so the line cannot still be held whole.
    EXPECT_LT(proc->res.heap.bytes, 2u << 20);
}

TEST_F(CMapTest, ManyEntriesStaySortedAndSearchable) {
    // A sorted map of 20 000 single codes, read back in reverse order.
    std::string text = "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (int block = 0; block < 200; ++block) {
        text += "100 beginbfchar\n";
        for (int i = 0; i < 100; ++i) {
            char line[32];
            // Codes go down by 3 from 0xFFFF to 5538, so the input is in descending order, stays
            // inside the code space and leaves two unmapped codes between neighbours.
            int code = 0xFFFF - (block * 100 + i) * 3;
            // Multiplying by 7 modulo 65536 gives a different destination for each code, so a
            // search that lands on the wrong entry shows up in the unit.
            snprintf(line, sizeof line, "<%04X> <%04X>\n", code, (code * 7) & 0xFFFF);
            text += line;
        }
        text += "endbfchar\n";
    }
    ASSERT_EQ(Parse(text), PDF_OK);
    EXPECT_EQ(map()->mappings.count, 20000u);
    for (int k = 0; k < 20000; k += 997) {
        int code = 0xFFFF - k * 3;
        Result r = Translate({static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)});
        EXPECT_EQ(r.units, std::vector<uint16_t>{static_cast<uint16_t>((code * 7) & 0xFFFF)});
        // The code just below a mapped one falls in a gap; a search that settles for the nearest
        // entry would return a character here.
        Result gap =
            Translate({static_cast<uint8_t>((code - 1) >> 8), static_cast<uint8_t>(code - 1)});
        EXPECT_EQ(gap.status, PDF_ERR_NOT_MAPPED);
    }
}

// Moves the failing allocation through the parse one step at a time. PDF_OK is allowed because the
// parse may finish before the failure is due.
TEST_F(CMapTest, MemoryFailuresEndTheParseWithoutLeaks) {
    for (int32_t n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        PdfHeapFailAfter(proc, n);
        PdfStatus status = Parse(kTwoByte);
        // Switched off before the checks, so that the injected failure does not reach later calls.
        PdfHeapFailAfter(proc, -1);
        EXPECT_TRUE(status == PDF_OK || status == PDF_ERR_MEMORY || status == PDF_ERR_LIST_MEMORY)
            << status;
        // A parse that succeeded still owns its memory, so the map is destroyed before the heap is
        // counted. The next Parse, or TearDown, destroys it once more, which an already destroyed
        // map has to allow.
        CMapDestroy(map(), proc);
        EXPECT_EQ(proc->res.heap.blocks, 0u);
    }
}

TEST_F(CMapTest, UnlockedOrEmptyMapsTranslateToNothingReadable) {
    // The fixture's map is still all zeros here, with no block to lock.
    EXPECT_EQ(CMapLockBlock(map(), proc), PDF_ERR_STRUCTURE);
    ASSERT_EQ(Parse(kTwoByte), PDF_OK);
    uint8_t bytes[2] = {0x00, 0x24};
    const uint16_t* out = nullptr;
    uint16_t count = 0, offset = 0;
    uint8_t length = 0;
    // Not locked: the lookup still points at readable memory.
    EXPECT_EQ(CMapTranslate(map(), bytes, &length, &out, &count, &offset, proc), PDF_OK);
    ASSERT_NE(out, nullptr);
    // The status is PDF_OK as in the locked case, but the unit is 0 and not the 0x41 that the map
    // gives for this code. The status does not reveal a forgotten lock.
    EXPECT_EQ(out[0], 0);
}

TEST(CMapHex, PairsAndTerminators) {
    EXPECT_EQ(CMapGetByteFromHex('0', 'A'), 0x0A);
    EXPECT_EQ(CMapGetByteFromHex('f', 'F'), 0xFF);
    // A character that is not a hex digit is not refused: 'G' is 0x47, times 16 is 0x470, and the
    // byte keeps 0x70.
    EXPECT_EQ(CMapGetByteFromHex('G', '0'), static_cast<uint8_t>('G' * 16));
    // Tells the null character from the digit '0': a null on either side counts, two digits do
    // not.
    EXPECT_EQ(CMapNullCharPresent('0', 0), 1);
    EXPECT_EQ(CMapNullCharPresent(0, '0'), 1);
    EXPECT_EQ(CMapNullCharPresent('0', '0'), 0);
    EXPECT_EQ(MakeUnicodeWord(0x12, 0x34), 0x1234);
}

}  // namespace
