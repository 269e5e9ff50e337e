// The state records of the extensions: opacity from gs (saved with q, ended
// by Q and by a form's end), the line style as set (dashes, caps, joins,
// miter limit, widths in page units) and the text render mode, each sent
// only when it changed; with the bits clear none of them is sent and the
// designed records stay as they were.
#include <gtest/gtest.h>

#include <string>

#include "core/common/vw_host.h"
#include "core/common/vw_records.h"
#include "tests/filters/pdf/graphics/graphics_fixture.h"
#include "tests/support/pdf_writer.h"

namespace {

using graphics_test::CompactGraphics;
using graphics_test::Items;
using graphics_test::Words;
using graphics_test::WordsDouble;
using kord::test::PdfWriter;

const std::string kOpacity = "A" + std::to_string(PDF_EXT_ATTR_OPACITY);
const std::string kPen = "A" + std::to_string(PDF_EXT_ATTR_PEN);
const std::string kTextRender = "A" + std::to_string(PDF_EXT_ATTR_TEXT_RENDER);

std::vector<std::string> RunPage(const std::string& content, uint32_t extensions,
                                 const std::string& resources = "") {
    PdfWriter w = PdfWriter::SimpleDocument(
        1, content,
        "/Resources << /ExtGState << /Half << /ca 0.5 /CA 0.25 >> /Opaque << /ca 1 /CA 1 >> "
        "/Style << /LW 3 /LC 1 /LJ 2 /ML 7 /D [[4 1] 2] >> >> "
        "/XObject << /Fm 5 0 R >> /Font << /F1 6 0 R >> " +
            resources + " >>");
    w.Stream(5,
             "/Type /XObject /Subtype /Form /BBox [0 0 9 9] /Resources << /ExtGState << "
             "/Clear << /ca 0 >> >> >>",
             "/Clear gs 0 0 9 9 re f");
    w.Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    kord::DriveOptions options;
    options.extensions = extensions;
    return CompactGraphics(kord::DriveBytes(w.Build(), options).lines);
}

TEST(ExtState, OpacityFollowsGsQAndForms) {
    const std::string content =
        "q /Half gs /Half gs 0 0 9 9 re f Q 0 0 9 9 re f /Half gs /Fm Do /Opaque gs";
    const auto g = RunPage(content, VW_OPEN_EXT_OPACITY);
    // gs sets both values, a repeat sends nothing, Q and the end of the
    // form bring back the values before them.
    EXPECT_EQ(Items(g, kOpacity),
              (std::vector<std::string>{kOpacity + " 128 64", kOpacity + " 255 255",
                                        kOpacity + " 128 64", kOpacity + " 0 64",
                                        kOpacity + " 128 64", kOpacity + " 255 255"}));
    // The record comes before the fill it applies to.
    auto first = std::find(g.begin(), g.end(), kOpacity + " 128 64");
    auto fill = std::find(g.begin(), g.end(), "A259 2");
    EXPECT_LT(first - g.begin(), fill - g.begin());
    EXPECT_TRUE(Items(RunPage(content, 0), kOpacity).empty());
}

TEST(ExtState, PensAsSet) {
    const std::string content =
        "0 0 m 9 9 l S "                              // defaults: nothing new to tell
        "[3 2] 1 d 2 J 1 j 4 M 0.5 w 0 0 m 9 9 l S "  // all set
        "0 0 m 9 9 l S "                              // unchanged: nothing
        "q 2 0 0 2 0 0 cm [3] 0 d 0 0 m 9 9 l S Q "   // scaled; an odd array twice
        "/Style gs 0 0 m 9 9 l S";
    const auto g = RunPage(content, VW_OPEN_EXT_PENS);
    const auto pens = Items(g, kPen);
    ASSERT_EQ(pens.size(), 3u);
    // width, miter limit, phase, eight dashes, count, cap, join.
    auto check = [](const std::string& line, double width, double miter, double phase,
                    std::vector<double> dashes, int cap, int join) {
        const std::vector<int64_t> w = Words(line);
        ASSERT_EQ(w.size(), sizeof(PdfExtPen) / 4) << line;
        EXPECT_DOUBLE_EQ(WordsDouble(w, 0), width) << line;
        EXPECT_DOUBLE_EQ(WordsDouble(w, 2), miter) << line;
        EXPECT_DOUBLE_EQ(WordsDouble(w, 4), phase) << line;
        ASSERT_EQ(w[22], static_cast<int64_t>(dashes.size())) << line;
        for (size_t i = 0; i < dashes.size(); ++i)
            EXPECT_DOUBLE_EQ(WordsDouble(w, 6 + 2 * i), dashes[i]) << line;
        EXPECT_EQ(w[23], cap) << line;
        EXPECT_EQ(w[24], join) << line;
    };
    check(pens[0], 0.5, 4, 1, {3, 2}, 2, 1);
    check(pens[1], 1.0, 4, 0, {6, 6}, 2, 1);
    check(pens[2], 3.0, 7, 2, {4, 1}, 1, 2);
    // PDF's defaults reach the designed pen record too: butt caps and miter
    // joins for the first stroke, and LW's width for the last.
    const auto designed = Items(g, "A257");
    ASSERT_EQ(designed.size(), 5u);
    EXPECT_EQ(designed[0], "A257 " + std::to_string(0x2200) + " 1 1 0");
    EXPECT_EQ(designed[4], "A257 " + std::to_string(0x1001) + " 3 3 0");
    // As designed: round caps and joins, no extension record, gs ignored.
    const auto plain = RunPage(content, 0);
    EXPECT_TRUE(Items(plain, kPen).empty());
    EXPECT_EQ(Items(plain, "A257")[0], "A257 0 1 1 0");
    EXPECT_EQ(Items(plain, "A257")[4], "A257 257 1 1 0");
}

TEST(ExtState, TextRenderModesReachTheHost) {
    const std::string content =
        "BT /F1 12 Tf 72 700 Td (plain) Tj ET "
        "BT /F1 12 Tf 1 0 0 RG 2 w 1 Tr 72 680 Td (outline) Tj 3 Tr (hidden) Tj 0 Tr (x) Tj ET";
    const auto g = RunPage(content, VW_OPEN_EXT_GLYPHS);
    const auto modes = Items(g, kTextRender);
    ASSERT_EQ(modes.size(), 3u) << "plain text at the page's start sends nothing";
    std::vector<int64_t> outline = Words(modes[0]);
    EXPECT_EQ(outline[0], 1);
    EXPECT_EQ(outline[1], 0x0000FF) << "the stroke colour";
    EXPECT_DOUBLE_EQ(WordsDouble(outline, 4), 2.0);
    EXPECT_EQ(modes[1], kTextRender + " 3 0 0 0 0 0");
    EXPECT_EQ(modes[2], kTextRender + " 0 0 0 0 0 0");
    EXPECT_TRUE(Items(RunPage(content, 0), kTextRender).empty());
}

}  // namespace
