// The Newton kernel, its complex arithmetic and the colour bands.
#include "basin_explorer/newton/newton.h"
#include "basin_explorer/tests/quotient_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

// One Newton step built from the public operators, for picking start points
// whose first step size is known.
ComplexF newtonStep(ComplexF z)
{
    const ComplexF square = z * z;
    return z - (z * square - 1.0f) / (3.0f * square);
}

TEST(NewtonTolerance, IsTheFloatNearestToOneThousandth)
{
    std::uint32_t bits;
    std::memcpy(&bits, &NewtonTolerance, sizeof bits);
    EXPECT_EQ(bits, 0x3A83126Fu);
}

TEST(ComplexArithmetic, QuotientAndModulusSpecialValues)
{
    const ComplexF byZero = ComplexF{1, 0} / ComplexF{0, 0};
    EXPECT_TRUE(std::isnan(byZero.re));
    EXPECT_TRUE(std::isnan(byZero.im));

    // hypot's rule: an infinite part makes the size infinite even beside NaN.
    EXPECT_EQ(modulus({Inf, NaN}), Inf);
    EXPECT_EQ(modulus({NaN, -Inf}), Inf);
    EXPECT_TRUE(std::isnan(modulus({NaN, 0})));
    EXPECT_EQ(modulus({3, 4}), 5.0f);

    // Equal magnitudes divide through by the imaginary part: (1 + i)/(1 + i).
    const ComplexF one = ComplexF{1, 1} / ComplexF{1, 1};
    EXPECT_EQ(one.re, 1.0f);
    EXPECT_EQ(one.im, 0.0f);
}

TEST(ComplexArithmetic, QuotientDividesThroughByTheLargerPart)
{
    for (const QuotientCase& c : QuotientCases) {
        SCOPED_TRACE(c.name);
        const ComplexF q = c.dividend / c.divisor;
        EXPECT_TRUE(sameBits(q.re, c.quotient.re)) << q.re;
        EXPECT_TRUE(sameBits(q.im, c.quotient.im)) << q.im;
    }
}

TEST(ComplexArithmetic, ProductRoundsOnceFromDouble)
{
    // (1 + 2^-13)^2 - (2^-13)^2 = 1 + 2^-12 exactly; rounding each product to
    // float first would lose the 2^-26 terms differently.
    const float a = 1.0f + std::ldexp(1.0f, -13);
    const float b = std::ldexp(1.0f, -13);
    const ComplexF p = ComplexF{a, b} * ComplexF{a, -b};
    EXPECT_EQ(p.re, float(double(a) * a + double(b) * b));
    EXPECT_EQ(p.im, 0.0f);
}

TEST(IterateNewton, CountsForKnownStarts)
{
    struct Case {
        const char* name;
        ComplexF start;
        int count;
    };
    const Case cases[] = {
        {"root 1 settles in one step of size 0", {1, 0}, 1},
        {"zero derivative gives NaN and ends the run", {0, 0}, 1},
        {"NaN real part", {NaN, 0}, 1},
        {"NaN imaginary part", {0, NaN}, 1},
        {"NaN both parts", {NaN, NaN}, 1},
        {"near the negative axis: settles after exactly 50", {-0x1.0p-14f, 0}, 50},
        {"closer to 0: not settled after 50 steps", {-0x1.0p-15f, 0}, 51},
        {"far out on the real axis", {1.0e6f, 0}, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iterateNewton(c.start), c.count);
    }
}

TEST(IterateNewton, StepSizeEqualToToleranceEndsTheRun)
{
    // Found by search: the first step of each of these has size exactly
    // NewtonTolerance, which is not greater than it.
    const ComplexF starts[] = {{0x1.00037p+0f, 0x1.05ccp-10f}, {0x1.0010e8p+0f, 0x1.fabp-11f}};
    for (const ComplexF& start : starts) {
        ASSERT_EQ(modulus(newtonStep(start) - start), NewtonTolerance);
        EXPECT_EQ(iterateNewton(start), 1);
    }
}

TEST(IterateNewton, EveryCountLiesBetweenOneAndTheLimitPlusOne)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> part(-2.0f, 2.0f);
    for (int k = 0; k < 100000; ++k) {
        const int count = iterateNewton({part(random), part(random)});
        ASSERT_GE(count, 1);
        ASSERT_LE(count, NewtonStepLimit + 1);
    }
}

TEST(IterateNewton, ConjugatesTakeTheSameNumberOfSteps)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> part(-2.0f, 2.0f);
    for (int k = 0; k < 200000; ++k) {
        const ComplexF z = {part(random), part(random)};
        ASSERT_EQ(iterateNewton(z), iterateNewton({z.re, -z.im})) << z.re << " " << z.im;
    }
}

TEST(ColourForCount, BandEdges)
{
    struct Case {
        const char* name;
        int count;
        COLORREF colour;
    };
    const Case cases[] = {
        {"first count", 1, 0x000080},
        {"band 1 ends at 3", 3, 0x000080},
        {"band 2 starts at 4", 4, 0x008000},
        {"band 6 is pure blue", 16, 0xFF0000},
        {"band 10", 30, 0x404000},
        {"band 14 starts at 40", 40, 0x40C000},
        {"band 15 starts at 43", 43, 0xC00040},
        {"band 16 ends at 48", 48, 0xC04000},
        {"band 17 starts at 49 with band 14's colour", 49, 0x40C000},
        {"the limit", 50, 0x40C000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colourForCount(c.count), c.colour);
    }
}

TEST(ColourForCount, EveryCountHasTheColourOfItsBand)
{
    struct Band {
        int firstCount;
        int lastCount;
        COLORREF colour;
    };
    const Band bands[] = {
        {1, 3, 0x000080},   {4, 6, 0x008000},   {7, 9, 0x800000},   {10, 12, 0x0000FF},
        {13, 15, 0x00FF00}, {16, 18, 0xFF0000}, {19, 21, 0x0000C0}, {22, 24, 0x00C000},
        {25, 27, 0xC00000}, {28, 30, 0x404000}, {31, 33, 0x400040}, {34, 36, 0x004040},
        {37, 39, 0x0040C0}, {40, 42, 0x40C000}, {43, 45, 0xC00040}, {46, 48, 0xC04000},
        {49, 50, 0x40C000},
    };
    int count = 1;
    for (const Band& band : bands) {
        ASSERT_EQ(band.firstCount, count);
        for (; count <= band.lastCount; ++count) {
            SCOPED_TRACE(count);
            EXPECT_EQ(colourForCount(count), band.colour);
        }
    }
    EXPECT_EQ(count, NewtonStepLimit + 1);
}

TEST(ColourForCount, ThreeCountsShareEachBandUpTo48)
{
    for (int count = 1; count <= 48; ++count) {
        SCOPED_TRACE(count);
        const int first = 3 * ((count - 1) / 3) + 1;
        EXPECT_EQ(colourForCount(count), colourForCount(first));
        if (first > 1) {
            EXPECT_NE(colourForCount(first), colourForCount(first - 1));
        }
    }
}

} // namespace
