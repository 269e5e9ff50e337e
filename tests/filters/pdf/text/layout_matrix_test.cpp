/*
 * Checks how a text matrix is split into a scale and a transform for the host, and when a
 * horizontal move between two runs counts as a word gap. Apply feeds a matrix to
 * ApplyCurrentTransforms, which rewrites it in place, updates the shape's scale and positions and
 * sends the transform as attribute 265. The gap tests set the font size, the advance and the
 * separator flag by hand, then call the Td or Tm routine and look for a captured call. With a font
 * size of 0 the decision is postponed until a font is described, so the order of calls matters
 * there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/filters/pdf/text/layout_fixture.h"

namespace {

using layout_test::Calls;

// Packs a fraction with n in the high 16 bits and d in the low 16: Ratio(100, 100) is 0x00640064,
// Ratio(-100, 100) is 0xFF9C0064. Going through uint32_t avoids shifting a negative signed value,
// and the mask keeps d out of the upper half.
int32_t Ratio(int32_t n, int32_t d) {
    return static_cast<int32_t>((static_cast<uint32_t>(n) << 16) |
                                (static_cast<uint32_t>(d) & 0xFFFF));
}

// One transform entry of ten words. The coefficients go in the order a, d, b, c, not a, b, c, d,
// so take care when adding a case.
std::string Entry(int32_t x, int32_t y, int32_t a, int32_t d, int32_t b, int32_t c) {
    return std::to_string(252) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", 0, 0, " +
           std::to_string(a) + ", " + std::to_string(d) + ", " + std::to_string(b) + ", " +
           std::to_string(c) + ", 0";
}

class TextMatrix : public Calls {
  protected:
    // Works on a copy in last, so a test can read the coefficients after the call has divided them
    // by the scale.
    PdfStatus Apply(Matrix m, double* scale_out = nullptr) {
        double scale = 1.0;
        last = m;
        PdfStatus status = ApplyCurrentTransforms(&last, shape(), &scale, proc);
        if (scale_out) *scale_out = scale;
        return status;
    }
    Matrix last{};
};

TEST_F(TextMatrix, UprightScaledTextGoesOutAsOneEntry) {
    double scale = 0;
    ASSERT_EQ(Apply({12, 0, 0, 12, 100, 700}, &scale), PDF_OK);
    EXPECT_EQ(scale, 12);
    EXPECT_EQ(shape()->work.text_scale, 12);
    EXPECT_EQ(shape()->saved.text_origin[0], 100);
    // y is measured from the top of the 792 high page: 792 - 700 = 92.
    EXPECT_EQ(shape()->saved.text_origin[1], 92);
    EXPECT_EQ(shape()->work.line_start[1], 92);
    int32_t one = Ratio(100, 100), zero = Ratio(0, 100);
    EXPECT_EQ(Take(), std::vector<std::string>{"attr 265 [1, " +
                                               Entry(100, 92, one, one, zero, zero) + "]"});
}

TEST_F(TextMatrix, TurnedSkewedAndCollapsedMatrices) {
    struct Case {
        const char* what;
        Matrix m;
        double scale;
        // Expected coefficients after the division by scale. The turned matrix gives 12 / 12 = 1
        // and -12 / 12 = -1, while the skew is not kept: c = 5 comes back as 0, not 0.5.
        double a, b, c, d;
    } cases[] = {
        {"turned 90 degrees", {0, 12, -12, 0, 100, 700}, 12, 0, 1, -1, 0},
        {"skewed: b is 0, so s = |a|", {10, 0, 5, 10, 0, 0}, 10, 1, 0, 0, 1},
        {"mirrored", {-2, 0, 0, 2, 0, 0}, 2, -1, 0, 0, 1},
        {"zero scale keeps the coefficients undivided", {0, 0, 0, 0, 5, 5}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double scale = 0;
        ASSERT_EQ(Apply(c.m, &scale), PDF_OK);
        EXPECT_NEAR(shape()->work.text_scale, c.scale, 1e-4);
        EXPECT_NEAR(last.a, c.a, 1e-4);
        EXPECT_NEAR(last.b, c.b, 1e-4);
        EXPECT_NEAR(last.c, c.c, 1e-4);
        EXPECT_NEAR(last.d, c.d, 1e-4);
        // Take also empties the capture, so the next case starts from nothing.
        EXPECT_EQ(Take().size(), 1u);
    }
    // The turned matrix again, this time word for word: a and d are 0, and the quarter turn sits
    // in b and c as 100/100 and -100/100.
    Apply({0, 12, -12, 0, 100, 700});
    EXPECT_EQ(Take(), std::vector<std::string>{"attr 265 [1, " +
                                               Entry(100, 92, Ratio(0, 100), Ratio(0, 100),
                                                     Ratio(100, 100), Ratio(-100, 100)) +
                                               "]"});
}

TEST_F(TextMatrix, HostileCoefficientsNeitherTrapNorLeaveTheTransformOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Matrix cases[] = {
        {2, 4, 1, 2, 0, 0},  // parallel rows
        {1e-300, 1, 1, 1e-300, 0, 0},
        {nan, 0, 0, nan, 0, 0},
        {1, nan, nan, 1, nan, nan},
        {-inf, 1, 1, -inf, 0, 0},
        {-70000, 0, 0, -70000, -1e12, -1e12},  // only the positive limit is tested
    };
    // NaN, infinite and near-zero input must still return PDF_OK and send exactly one transform,
    // so text that follows is not left without one.
    for (const Matrix& m : cases) {
        EXPECT_EQ(Apply(m), PDF_OK);
        EXPECT_EQ(Take().size(), 1u) << "the transform still goes out";
    }
}

// The scale is written before the limit is tested and the line start after it, so a refused matrix
// leaves the shape partly updated. The limit covers the translation too: f = 65536 is refused
// although a to d are plain.
TEST_F(TextMatrix, CoefficientAboveTheLimitSendsNothing) {
    shape()->work.line_start[0] = 7;
    EXPECT_EQ(Apply({70000, 0, 0, 1, 0, 0}), PDF_ERR_COEFFICIENT);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(shape()->work.line_start[0], 7) << "the line start keeps its value";
    EXPECT_EQ(shape()->work.text_scale, 70000) << "the scale is already updated";
    EXPECT_EQ(Apply({1, 0, 0, 1, 0, 65536}), PDF_ERR_COEFFICIENT);
}

TEST_F(TextMatrix, RotatedPagesAddThePageRotation) {
    proc->section.f.rotation = 90;
    ASSERT_EQ(Apply({1, 0, 0, 1, 10, 20}), PDF_OK);
    std::vector<std::string> calls = Take();
    ASSERT_EQ(calls.size(), 1u);
    // The leading 2 is the entry count: the text's own entry comes first, then the page rotation,
    // whose 65537 is the fraction 1/1 and whose 1 is 0/1.
    EXPECT_EQ(calls[0].rfind("attr 265 [2, 252,", 0), 0u) << calls[0];
    EXPECT_NE(calls[0].find("14, 0, 0, 792, 0, 65537, 65537, 1, 1, 2700]"), std::string::npos)
        << calls[0];
    EXPECT_EQ(shape()->work.rotation_offsets[0], 792);

    proc->res.options |= VW_OPEN_TEXT_ONLY;
    // Cleared so that the 792 found below can only come from the second call.
    shape()->work.rotation_offsets[0] = 0;
    ASSERT_EQ(Apply({1, 0, 0, 1, 10, 20}), PDF_OK);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(shape()->work.rotation_offsets[0], 792) << "offsets are set without a transform";

    // The text-only option is still set here, yet the reset is sent, as a single entry, and the
    // rotation offsets return to 0.
    ResetTransformation(proc);
    EXPECT_EQ(Take(), std::vector<std::string>{"attr 265 [1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0]"});
    EXPECT_EQ(shape()->work.rotation_offsets[0], 0);
}

TEST_F(TextMatrix, WordGapsOfTdMoves) {
    // Font size 10, space width 250 (gap unit 0.1), text advance 1.
    struct Case {
        // The tested distance is f = dx - advance: 3 - 1 = 2 passes the threshold of 1, while -3 -
        // 1 = -4 lies beyond the backward limit of 3.
        double dx, dy, tc;
        uint16_t separator;
        bool gap;
    } cases[] = {
        {3, 0, 0, 0, true},      // f = 2 > 10 x 0.1
        {1.5, 0, 0, 0, false},   // f = 0.5 < 1
        {0.5, 0, 0, 0, false},   // backwards by 0.5 < 10 x 0.3
        {-3, 0, 0, 0, true},     // backwards by 4 > 3
        {20, -12, 0, 0, false},  // another line
        {3, 0, 0.5, 0, false},   // Tc widens the threshold to 6
        {3, 0, 0, 1, false},     // a separator is already there
    };
    for (const Case& c : cases) {
        // All the inputs are set afresh for each case, because a gap sets the separator flag and
        // would silence the cases after it.
        shape()->saved.font_size = 10;
        shape()->saved.char_spacing = c.tc;
        shape()->work.advance = 1;
        shape()->work.word_separator = c.separator;
        uint16_t r = ApplyWordDelimeterTd(c.dx, c.dy, shape(), proc);
        // The result is 1 when a separator exists after the call, whether new or already there; a
        // call goes out just for a new one.
        EXPECT_EQ(r, c.gap || c.separator ? 1 : 0) << c.dx << " " << c.dy;
        EXPECT_EQ(Take().size(), c.gap ? 1u : 0u) << c.dx << " " << c.dy;
    }
    shape()->saved.font_size = 0;
    shape()->work.word_separator = 0;
    EXPECT_EQ(ApplyWordDelimeterTd(100, 0, shape(), proc), 0) << "no size, no gap";
}

TEST_F(TextMatrix, GapTestsBeforeTheFontSizeWaitForIt) {
    // Td, then Tf: the test runs when the font is described, before any
    // character of the run.
    shape()->saved.font_size = 0;
    shape()->work.word_separator = 0;
    shape()->work.advance = 1;
    // The move would be a gap at size 10, since 3 - 1 = 2 exceeds 1, but at size 0 no threshold
    // can be formed, so it is kept for later.
    EXPECT_EQ(ApplyWordDelimeterTd(3, 0, shape(), proc), 0);
    EXPECT_TRUE(Take().empty());
    shape()->saved.font_size = 10;
    strcpy(shape()->saved.font.resource, "F1");
    DescribePDFFont(&shape()->saved.font, proc);
    std::vector<std::string> calls = Take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "special 14");
    EXPECT_EQ(shape()->work.word_separator, 1);
    // The separator is already out, so describing the font again must not repeat it.
    DescribePDFFont(&shape()->saved.font, proc);
    EXPECT_NE(Take().front(), "special 14") << "once";

    // Tm, then Tf, on the same baseline 4 units on: a gap; text shown
    // before any size drops the test.
    shape()->saved.font_size = 0;
    shape()->work.word_separator = 0;
    shape()->work.prev_line_end[0] = 100;
    shape()->work.prev_line_end[1] = 500;
    shape()->work.line_start[0] = 104;
    shape()->work.line_start[1] = 500;
    ApplyWordDelimeterTm(shape(), proc);
    shape()->saved.font_size = 10;
    DescribePDFFont(&shape()->saved.font, proc);
    EXPECT_EQ(Take().front(), "special 14");
    shape()->saved.font_size = 0;
    shape()->work.word_separator = 0;
    ApplyWordDelimeterTm(shape(), proc);
    // Showing text (third argument 0) before a size is known discards the waiting test, so the
    // same 4 unit move yields no separator this time.
    FindLineBreaks(104, 500, shape(), 0, proc);
    shape()->saved.font_size = 10;
    DescribePDFFont(&shape()->saved.font, proc);
    EXPECT_NE(Take().front(), "special 14");
}

TEST_F(TextMatrix, WordGapsOfTmMoves) {
    struct Case {
        double x, y;
        bool gap;
        // Rows that leave this out run at scale 1.
        double scale = 1;
    } cases[] = {
        {104, 500, true},  // 4 right of the line end, threshold 1
        {96, 500, true},   // 4 left, threshold 3
        {100.5, 500, false},
        {102, 500, true},
        {98, 500, false},   // 2 left < 3
        {104, 520, false},  // another line
        // Tm 2 0 0 2: positions are in page units, the thresholds twice as
        // large (2 right, 6 left), and a line 20 high.
        {101.5, 500, false, 2},
        {103, 500, true, 2},
        {95.5, 500, false, 2},
        {93, 500, true, 2},
        {103, 515, true, 2},
        {103, 521, false, 2},
    };
    for (const Case& c : cases) {
        // The scale widens the thresholds: 1.5 to the right would pass 1 at scale 1 but stays
        // below 2 at scale 2. Vertically, 15 is within the 20 high line and 21 is not.
        shape()->work.text_scale = c.scale;
        shape()->saved.font_size = 10;
        shape()->work.word_separator = 0;
        shape()->work.prev_line_end[0] = 100;
        shape()->work.prev_line_end[1] = 500;
        shape()->work.line_start[0] = c.x;
        shape()->work.line_start[1] = c.y;
        ApplyWordDelimeterTm(shape(), proc);
        EXPECT_EQ(Take().size(), c.gap ? 1u : 0u) << c.x << " " << c.y << " scale " << c.scale;
        EXPECT_EQ(shape()->work.word_separator, c.gap ? 1 : 0);
    }
}

}  // namespace
