/*
 * Checks SQRT on exact squares, across about 600 decimal orders of magnitude, and on non-finite
 * input, mostly against std::sqrt.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "filters/pdf/interpreter/interpreter.h"

namespace {

TEST(Sqrt, ExactAndScaledValues) {
    // The comparison is exact, with no tolerance. The sign of the argument is dropped: -9.0 gives
    // 3.0, where std::sqrt would give NaN.
    struct Case {
        double x, root;
    } cases[] = {{16.0, 4.0}, {256.0, 16.0}, {0.25, 0.5}, {-9.0, 3.0},
                 {0.0, 0.0},  {1.0, 1.0},    {4.0, 2.0}};
    for (const Case& c : cases) EXPECT_EQ(SQRT(c.x), c.root) << c.x;
}

TEST(Sqrt, CloseToTheTrueRootAcrossMagnitudes) {
    EXPECT_NEAR(SQRT(2.0), 1.41421356, 0.0001);
    // Relative accuracy holds from tiny to huge arguments, odd and even
    // scaling steps alike.
    for (double x = 1e-300; x < 1e300; x *= 7.3) {
        double r = SQRT(x);
        EXPECT_NEAR(r / std::sqrt(x), 1.0, 1e-8) << x;
    }
    EXPECT_NEAR(SQRT(15.999), std::sqrt(15.999), 1e-6);
    // The root is near 1e-160, so 1e-165 allows a relative error of about 1e-5.
    EXPECT_NEAR(SQRT(1e-320), std::sqrt(1e-320), 1e-165);  // subnormal
}

TEST(Sqrt, NonFiniteArgumentsReturnWithoutLooping) {
    EXPECT_TRUE(std::isinf(SQRT(INFINITY)));
    EXPECT_TRUE(std::isinf(SQRT(-INFINITY)));
    EXPECT_TRUE(std::isnan(SQRT(NAN)));
}

}  // namespace
