// Tiling patterns: the cell is delivered once per pattern and page between
// begin and end records, placed by the pattern Matrix under the content's
// default space; every fill with it names the cell, an uncoloured one with
// its colour; a pattern that paints itself stays bounded; a restored read
// delivers again exactly what the first read delivered from there on.
#include <gtest/gtest.h>

#include <string>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "tests/filters/pdf/graphics/graphics_fixture.h"
#include "tests/support/pdf_writer.h"
#include "tests/support/replay_passes.h"

namespace {

using graphics_test::CompactGraphics;
using graphics_test::Items;
using graphics_test::Words;
using graphics_test::WordsDouble;
using kord::test::PdfWriter;

const std::string kBegin = "O" + std::to_string(PDF_EXT_OBJ_PATTERN_BEGIN);
const std::string kEnd = "O" + std::to_string(PDF_EXT_OBJ_PATTERN_END);
const std::string kFill = "A" + std::to_string(PDF_EXT_ATTR_TILING_FILL);

// Pages using pattern P (a coloured hatch, object 10), U (uncoloured, 11)
// and S (painting itself, 12).
PdfWriter PatternDocument(int pages, const std::string& content) {
    PdfWriter w = PdfWriter::SimpleDocument(
        pages, content,
        "/Resources << /Pattern << /P 10 0 R /U 11 0 R /S 12 0 R >> "
        "/ColorSpace << /UC [/Pattern /DeviceRGB] >> /XObject << /Fm 13 0 R >> >>");
    w.Stream(10,
             "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 8 8] /XStep 8 /YStep 8 "
             "/Matrix [0.5 0 0 0.5 10 20] /Resources << >>",
             "0 0 1 RG 0 0 m 8 8 l S");
    w.Stream(11,
             "/PatternType 1 /PaintType 2 /TilingType 2 /BBox [0 0 4 4] /XStep 4 /YStep 6 "
             "/Resources << >>",
             "0 0 2 2 re f");
    w.Stream(12,
             "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4 "
             "/Resources << /Pattern << /S 12 0 R >> >>",
             "/Pattern cs /S scn 0 0 4 4 re f");
    w.Stream(13,
             "/Type /XObject /Subtype /Form /BBox [0 0 99 99] /Matrix [2 0 0 2 0 0] "
             "/Resources << /Pattern << /P 10 0 R >> >>",
             "/Pattern cs /P scn 0 0 9 9 re f");
    return w;
}

std::vector<std::string> RunDocument(const PdfWriter& writer, uint32_t extensions) {
    kord::DriveOptions options;
    options.extensions = extensions;
    PdfWriter w = writer;
    return CompactGraphics(kord::DriveBytes(w.Build(), options).lines);
}

std::vector<double> CellMatrix(const std::string& begin) {
    const std::vector<int64_t> w = Words(begin);
    std::vector<double> m;
    for (int i = 0; i < 6; ++i) m.push_back(WordsDouble(w, 16 + 2 * i));
    return m;
}

TEST(TilingPatterns, ACellIsDeliveredOncePerPageAndFillsNameIt) {
    const auto g = RunDocument(
        PatternDocument(2, "/Pattern cs /P scn 0 0 9 9 re f 20 20 9 9 re f /P scn 0 0 1 1 re f"),
        VW_OPEN_EXT_TILING);
    const auto begins = Items(g, kBegin);
    ASSERT_EQ(begins.size(), 2u) << "once on each of the two pages";
    // Each page has its own cell: ids 1 and 2, the same cell otherwise.
    EXPECT_EQ(begins[0].substr(begins[0].find(' ', 6)), begins[1].substr(begins[1].find(' ', 6)));
    const std::vector<int64_t> w = Words(begins[0]);
    EXPECT_EQ(w[0], 1) << "id";
    EXPECT_EQ(w[1], 1) << "coloured";
    EXPECT_EQ(w[2], 1) << "tiling type";
    EXPECT_EQ(WordsDouble(w, 4 + 4), 8) << "BBox x2";
    EXPECT_EQ(WordsDouble(w, 12), 8) << "XStep";
    EXPECT_EQ(WordsDouble(w, 14), 8) << "YStep";
    EXPECT_EQ(CellMatrix(begins[0]), (std::vector<double>{0.5, 0, 0, 0.5, 10, 20}));
    // Between begin and end: the cell's stroke in its blue.
    auto b = std::find(g.begin(), g.end(), begins[0]);
    auto e = std::find(b, g.end(), kEnd + " 1");
    ASSERT_NE(e, g.end());
    EXPECT_NE(std::find(b, e, "O775 1 2"), e) << "the hatch line";
    bool blue = false;
    for (auto it = b; it != e; ++it)
        blue |= it->rfind("A257 ", 0) == 0 && Words(*it)[3] == 0xFF0000;
    EXPECT_TRUE(blue);
    // Three fills on each page name the page's cell; the designed brush is
    // kept.
    EXPECT_EQ(Items(g, kFill), (std::vector<std::string>{kFill + " 1 1 0 0", kFill + " 1 1 0 0",
                                                         kFill + " 1 1 0 0", kFill + " 2 1 0 0",
                                                         kFill + " 2 1 0 0", kFill + " 2 1 0 0"}));
    EXPECT_EQ(Items(g, "A258 2 0 2").size(), 6u);
    const auto plain = RunDocument(PatternDocument(1, "/Pattern cs /P scn 0 0 9 9 re f"), 0);
    EXPECT_TRUE(Items(plain, kBegin).empty());
    EXPECT_TRUE(Items(plain, kFill).empty());
}

TEST(TilingPatterns, UncolouredPatternsTakeTheFillsColour) {
    const auto g =
        RunDocument(PatternDocument(1, "/UC cs 1 0 0 /U scn 0 0 9 9 re f"), VW_OPEN_EXT_TILING);
    const auto begins = Items(g, kBegin);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(Words(begins[0])[1], 2) << "uncoloured";
    EXPECT_EQ(WordsDouble(Words(begins[0]), 14), 6) << "YStep";
    EXPECT_EQ(Items(g, kFill), (std::vector<std::string>{kFill + " 1 2 255 0"}));
}

TEST(TilingPatterns, PatternsInFormsAndPatternsThatPaintThemselves) {
    const auto g = RunDocument(PatternDocument(1,
                                               "q 1 0 0 1 100 0 cm /Fm Do Q /Pattern cs /S scn "
                                               "0 0 9 9 re f"),
                               VW_OPEN_EXT_TILING);
    const auto begins = Items(g, kBegin);
    ASSERT_EQ(begins.size(), 2u);
    // Under the form: its Matrix and the CTM of its Do, then the pattern's.
    EXPECT_EQ(CellMatrix(begins[0]), (std::vector<double>{1, 0, 0, 1, 120, 40}));
    // S's cell selects S itself: delivered once, its inner fill names it.
    EXPECT_EQ(Words(begins[1])[0], 2);
    EXPECT_EQ(Items(g, kEnd).size(), 2u);
    EXPECT_EQ(Items(g, kFill), (std::vector<std::string>{kFill + " 1 1 0 0", kFill + " 2 1 0 0",
                                                         kFill + " 2 1 0 0"}));
}

TEST(TilingPatterns, ReplayFromEveryReadCallRepeatsTheOutput) {
    PdfWriter w = PatternDocument(
        2,
        "0 0 m 1 1 l S /Pattern cs /P scn 0 0 9 9 re f 1 1 m 2 2 l S /U scn 0 0 3 3 re f "
        "/P scn 5 5 9 9 re f 3 3 m 4 4 l S");
    const std::string pdf = w.Build();
    kord::DriveOptions options;
    options.extensions = VW_OPEN_EXT_TILING;
    options.yield_at_objects = true;
    const int reads = kord::DriveBytes(pdf, options).read_calls;
    ASSERT_GT(reads, 8);
    kord::test::ExpectReplaysRepeat(pdf, options, reads);
}

}  // namespace
