#include <gtest/gtest.h>

#include "tests/filters/pdf/text/layout_fixture.h"

namespace {

using layout_test::Calls;

// Lines of text at 12 points, s = 1, placed and shown as Part of a page: each
// line is a placement at its start and a show that extends it.
class Lines : public Calls {
  protected:
    // Places a run at (x, y) and shows `width` units of text, ending in `last`.
    std::vector<std::string> Line(double x, double y, double width = 300, uint16_t last = 'a',
                                  double covered = 1.0) {
        FindLineBreaks(x, y, shape(), 1, proc);
        std::vector<std::string> calls = Take();
        shape()->work.advance = width;
        shape()->work.line.non_space_width = width * covered;
        shape()->work.line.last_char = last;
        FindLineBreaks(x, y, shape(), 0, proc);
        EXPECT_TRUE(Take().empty()) << "showing text never breaks";
        return calls;
    }
    const LineRecord& line() { return shape()->work.line; }
};

const std::vector<std::string> kNone;
const std::vector<std::string> kLine{"special 15"};
const std::vector<std::string> kHyphen{"special 16"};
const std::vector<std::string> kParagraph{"break 1"};

TEST_F(Lines, LineAndParagraphBreaksByTheVerticalGap) {
    EXPECT_EQ(Line(72, 100), kNone) << "the page's first text starts a line silently";
    EXPECT_EQ(line().line_count, 1);
    EXPECT_EQ(Line(72, 114), kLine) << "14 > 6, and 14 <= 12 x 1.5";
    EXPECT_EQ(shape()->work.word_separator, 1);
    shape()->saved.attrs_changed = 0;
    EXPECT_EQ(Line(72, 134), kParagraph) << "20 > 18";
    EXPECT_EQ(shape()->saved.attrs_changed, 1);
    EXPECT_EQ(line().line_count, 1) << "the record starts over";
    EXPECT_EQ(Line(72, 139), kNone) << "5 down is the same line";
    EXPECT_EQ(line().line_bottom, 139);
}

TEST_F(Lines, LastCharacterScalesTheParagraphGap) {
    struct Case {
        uint16_t last;
        double gap;
        std::vector<std::string> expect;
    } cases[] = {
        {'-', 26, kHyphen},      {'-', 28, kParagraph},   {'.', 16, kLine},
        {'.', 16.5, kParagraph}, {'?', 16.5, kParagraph}, {'a', 17.9, kLine},
    };
    for (const Case& c : cases) {
        memset(&shape()->work.line, 0, sizeof(LineRecord));
        Line(72, 100, 300, c.last);
        EXPECT_EQ(Line(72, 100 + c.gap), c.expect) << char(c.last) << " " << c.gap;
    }
}

TEST_F(Lines, SparseLinesAndHorizontalEscapes) {
    Line(72, 100, 300, 'a', 0.6);
    EXPECT_EQ(Line(72, 114), kParagraph) << "60% covered";
    Line(72, 128);
    EXPECT_EQ(Line(72 + 300 + 151, 142), kParagraph) << "right of the paragraph by > half";
    Line(300, 156);
    EXPECT_EQ(Line(300 - 151, 170), kParagraph) << "left of the paragraph by > half";
}

TEST_F(Lines, IndentRules) {
    // Flush paragraph: the fifth line starting elsewhere starts a paragraph.
    for (int i = 0; i < 4; ++i) Line(72, 100 + 14 * i);
    EXPECT_EQ(Line(90, 156), kParagraph);

    // First-line indent 18: a later line at the indent starts a paragraph,
    // the third line does not.
    memset(&shape()->work.line, 0, sizeof(LineRecord));
    Line(90, 300);
    EXPECT_EQ(Line(72, 314), kLine);
    EXPECT_EQ(line().first_indent, 18);
    EXPECT_EQ(Line(90, 328), kLine) << "third line";
    memset(&shape()->work.line, 0, sizeof(LineRecord));
    Line(90, 300);
    Line(72, 314);
    Line(72, 328);
    EXPECT_EQ(Line(90, 342), kParagraph) << "fourth line at the indent";

    // The later indent is the fourth line's: a third line elsewhere sets
    // nothing, and lines that come back to the paragraph's start go on.
    memset(&shape()->work.line, 0, sizeof(LineRecord));
    Line(72, 700);
    Line(72, 714);
    EXPECT_EQ(Line(90, 728), kLine) << "third line";
    EXPECT_EQ(Line(72, 742), kLine) << "fourth line";
    EXPECT_EQ(line().later_indent, 0);
    EXPECT_EQ(Line(72, 756), kLine) << "fifth line, at the fourth line's start";

    // Starts that differ by rounding noise count as the same start.
    memset(&shape()->work.line, 0, sizeof(LineRecord));
    for (int i = 0; i < 4; ++i) Line(72 + (i % 2) * 1e-9, 500 + 14 * i);
    EXPECT_EQ(Line(72.000001, 556), kLine);
}

TEST_F(Lines, LargeInitialDoesNotPushTheLineDown) {
    shape()->saved.font_size = 36;
    FindLineBreaks(72, 136, shape(), 1, proc);
    shape()->work.advance = 20;
    FindLineBreaks(72, 136, shape(), 0, proc);
    shape()->saved.font_size = 12;
    // 12 above the initial's baseline: within half its height, the same line.
    FindLineBreaks(100, 124, shape(), 1, proc);
    EXPECT_EQ(line().line_bottom, 124) << "the bottom moves up to the text's baseline";
    EXPECT_EQ(line().first_line_size, 12);
    EXPECT_TRUE(Take().empty());
}

TEST_F(Lines, RotationOffsetsShiftEveryPosition) {
    shape()->work.rotation_offsets[0] = 792;
    Line(10, 100);
    EXPECT_EQ(line().first_line_left, 802);
    EXPECT_EQ(line().line_right, 802 + 300);
}

TEST_F(Lines, LinePlacedBeforeItsSizeTakesTheHeightOfItsText) {
    // As "q BT x y Td /F1 12 Tf (...) Tj ET Q" writes every line: the size is
    // 0 when the line is placed and 12 when its text is shown.
    for (int i = 0; i < 3; ++i) {
        shape()->saved.font_size = 0;
        FindLineBreaks(72, 100 + 14 * i, shape(), 1, proc);
        shape()->saved.font_size = 12;
        shape()->work.advance = 300;
        shape()->work.line.non_space_width = 300;
        FindLineBreaks(72, 100 + 14 * i, shape(), 0, proc);
    }
    EXPECT_EQ(Take(), (std::vector<std::string>{"special 15", "special 15"}));
    EXPECT_EQ(line().line_bottom - line().line_top, 12);
}

TEST_F(Lines, ZeroSizeTextBreaksAtEveryNewBaseline) {
    shape()->saved.font_size = 0;
    Line(72, 100);
    EXPECT_EQ(Line(72, 100.5), kParagraph);
}

}  // namespace
