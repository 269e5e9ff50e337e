/*
 * Checks how the PDF filter combines transforms and turns doubles into integers. The fixture puts
 * an identity matrix into the saved graphics state, its helper runs six real operands through
 * cmdcm, and the tests read the product back from that same state, so successive calls accumulate.
 * The conversion tests need no document: they call the functions directly on tables of values and
 * expected results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "filters/pdf/graphics/transforms.h"
#include "filters/pdf/interpreter/handlers.h"
#include "tests/filters/pdf/interpreter/interp_fixture.h"

namespace {

using interp_test::MakeInt;
using interp_test::MakeReal;
using interp_test::ProcTest;

class TransformTest : public ProcTest {
  protected:
    void SetUp() override {
        ProcTest::SetUp();
        // The document block starts zeroed, and a product with an all-zero matrix stays zero, so
        // cm would show nothing without this identity.
        shape()->saved.ctm = Matrix{1, 0, 0, 1, 0, 0};
    }
    void cm(double a, double b, double c, double d, double e, double f) {
        PDFObj ops[6];
        double v[6] = {a, b, c, d, e, f};
        for (int i = 0; i < 6; ++i) MakeReal(&ops[i], v[i]);
        ASSERT_EQ(cmdcm(ops, 6, shape(), proc), PDF_OK);
    }
    const Matrix& ctm() { return shape()->saved.ctm; }
};

TEST_F(TransformTest, CmPremultipliesTheCurrentMatrix) {
    cm(1, 0, 0, 1, 0, 0);
    EXPECT_EQ(ctm().a, 1);
    EXPECT_EQ(ctm().e, 0);
    cm(2, 0, 0, 2, 0, 0);
    cm(1, 0, 0, 1, 10, 10);
    EXPECT_EQ(ctm().a, 2);
    EXPECT_EQ(ctm().d, 2);
    EXPECT_EQ(ctm().e, 20) << "the new matrix acts first, in the old user space";
    EXPECT_EQ(ctm().f, 20);
    // Rotation then translation does not commute: check the order.
    shape()->saved.ctm = Matrix{0, 1, -1, 0, 0, 0};
    // The offset (5, 0) goes through the rotation: e = 5*0 + 0*(-1) = 0 and f = 5*1 + 0*0 = 5. The
    // opposite order would leave the offset at (5, 0).
    cm(1, 0, 0, 1, 5, 0);
    EXPECT_EQ(ctm().e, 0);
    EXPECT_EQ(ctm().f, 5);
}

TEST_F(TransformTest, ConcatenateMayAliasItsOperands) {
    Matrix m{1, 2, 3, 4, 5, 6};
    // Both arguments are the same matrix, so the result must not be written before the inputs are
    // read. With b = 1*2 + 2*4 = 10, an early store of a = 7 would give 7*2 + 2*4 = 22 instead.
    ConcatenateMatrix(&m, &m);
    EXPECT_EQ(m.a, 7);
    EXPECT_EQ(m.b, 10);
    EXPECT_EQ(m.c, 15);
    EXPECT_EQ(m.d, 22);
    EXPECT_EQ(m.e, 5 * 1 + 6 * 3 + 5);
    EXPECT_EQ(m.f, 5 * 2 + 6 * 4 + 6);
}

TEST(TransformConversions, RoundingSaturationAndNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double v;
        int32_t round, trunc;
    } cases[] = {
        {12.5, 13, 12},
        {-12.5, -13, -12},
        {0.4, 0, 0},
        {-0.4, 0, 0},
        {1e300, INT32_MAX, INT32_MAX},
        {-1e300, INT32_MIN, INT32_MIN},
        {2147483647.4, INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        // Halves round away from zero, so -12.5 gives -13, while truncation drops the fraction and
        // gives -12. Values out of range stop at the nearest int32_t limit.
        EXPECT_EQ(RoundCoordinate(c.v), c.round) << c.v;
        EXPECT_EQ(DoubleToInt32(c.v), c.trunc) << c.v;
    }
    // NaN compares with nothing, so the limit it maps to is chosen by its sign.
    EXPECT_EQ(DoubleToInt32(nan), INT32_MAX);
    EXPECT_EQ(DoubleToInt32(-nan), INT32_MIN);
}

TEST(TransformConversions, RatioDenominatorsByMagnitude) {
    // Packs the expected result: numerator in the high 16 bits, denominator in the low 16.
    auto ratio = [](int32_t n, int32_t d) {
        return (static_cast<uint32_t>(n) << 16) | (static_cast<uint32_t>(d) & 0xFFFF);
    };
    struct Case {
        double v;
        uint32_t want;
    } cases[] = {
        {2.5, ratio(2500, 1000)},  {50, ratio(5000, 100)},   {400, ratio(400, 1)},
        {-0.3, ratio(-300, 1000)}, {0, ratio(0, 1000)},      {10, ratio(1000, 100)},
        {326, ratio(32600, 100)},  {-326.5, ratio(-327, 1)}, {9.9999, ratio(10000, 1000)},
    };
    // The magnitude picks the denominator: 1000 below 10, 100 from 10 up to at least 326, and 1 at
    // 326.5. The choice comes before rounding, so 9.9999 keeps 1000 and its numerator rounds to
    // 10000. At 326.5 the value itself is rounded, to -327 for the negative case.
    for (const Case& c : cases) EXPECT_EQ(MatrixRatio(c.v), c.want) << c.v;
}

TEST(TransformConversions, IdentityTestTruncatesCoefficients) {
    Matrix pass{1.5, 0, 0, 1.9, 0.2, 0.7};
    Matrix fail{2, 0, 0, 1, 0, 0};
    Matrix shifted{1, 0, 0, 1, 1, 0};
    Matrix wrapped{65537, 65536, 0, 1, 0, 0};  // low 16 bits 1 and 0
    // Truncation turns 1.5 and 1.9 into 1, and 0.2 and 0.7 into 0, so this counts as the identity.
    EXPECT_TRUE(isIdentityMatrix(&pass));
    EXPECT_FALSE(isIdentityMatrix(&fail));
    EXPECT_FALSE(isIdentityMatrix(&shifted));
    EXPECT_TRUE(isIdentityMatrix(&wrapped));
}

TEST_F(TransformTest, OperandCoordinatesKeepIntegersAndRoundReals) {
    PDFObj o;
    MakeInt(&o, 7);
    EXPECT_EQ(OperandCoordinate(&o), 7);
    MakeReal(&o, 1.5);
    EXPECT_EQ(OperandCoordinate(&o), 2);
    MakeReal(&o, -2.5);
    EXPECT_EQ(OperandCoordinate(&o), -3);
}

}  // namespace
