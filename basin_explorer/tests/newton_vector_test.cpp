// The vector Newton kernel held against iterateNewton, path by path (plain,
// SSE2, AVX2, NEON, each forced), and its step-size test held against the plain
// one around the tolerance's rounding threshold.
#include "basin_explorer/newton/newton_vector.h"
#include "basin_explorer/tests/quotient_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float Tiny = std::numeric_limits<float>::denorm_min();
const float Huge = std::numeric_limits<float>::max();
// (float)hypot(dx, dy) > NewtonTolerance exactly when hypot reaches this
// midpoint between the tolerance and the next float up.
const double Threshold = double(NewtonTolerance) + 0x1.0p-34;

const ComplexF Roots[] = {{1.0f, 0.0f}, {-0.5f, 0.8660254f}, {-0.5f, -0.8660254f}};

const char* isaName(NewtonIsa isa)
{
    switch (isa) {
    case NewtonIsaSse2:
        return "Sse2";
    case NewtonIsaAvx2:
        return "Avx2";
    case NewtonIsaNeon:
        return "Neon";
    default:
        return "Plain";
    }
}

class KernelPath : public ::testing::TestWithParam<NewtonIsa> {
protected:
    void SetUp() override
    {
        if (!newtonIsaSupported(GetParam()))
            GTEST_SKIP() << isaName(GetParam()) << " is not available on this processor";
    }
};

std::vector<std::uint8_t> plainCounts(const std::vector<ComplexF>& starts)
{
    std::vector<std::uint8_t> counts(starts.size());
    for (std::size_t k = 0; k < starts.size(); ++k)
        counts[k] = std::uint8_t(iterateNewton(starts[k]));
    return counts;
}

// Counts the mismatches and names the first.
void expectCountsEqual(const std::vector<ComplexF>& starts, const std::vector<std::uint8_t>& got,
                       const std::vector<std::uint8_t>& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    long mismatches = 0;
    std::size_t first = 0;
    for (std::size_t k = 0; k < got.size(); ++k)
        if (got[k] != expected[k] && mismatches++ == 0)
            first = k;
    EXPECT_EQ(mismatches, 0) << "first at " << first << ": start (" << starts[first].re << ", "
                             << starts[first].im << ") gave " << int(got[first])
                             << ", iterateNewton " << int(expected[first]);
}

float uniform(std::mt19937& random, float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(random);
}

float anyBits(std::mt19937& random)
{
    const std::uint32_t bits = random();
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A finite float of any magnitude from the smallest subnormal up.
float anyMagnitude(std::mt19937& random)
{
    const float x = std::ldexp(uniform(random, 1.0f, 2.0f), int(random() % 278) - 150);
    return random() % 2 ? -x : x;
}

float specialPart(std::mt19937& random)
{
    const float parts[] = {0.0f,  -0.0f, 1.0f,  -1.0f, -0.5f, 0.8660254f, -0.8660254f,
                           Inf,   -Inf,  NaN,   Tiny,  -Tiny, Huge,       -Huge,
                           1e-38f, 3.0f, 1e19f, -1e-20f};
    return parts[random() % (sizeof parts / sizeof parts[0])];
}

// Start points of every kind: the picture's square, the neighbourhood of
// the roots where the first step's size lies just around the tolerance, all
// magnitudes and bit patterns (NaN, infinities, subnormals), and the special
// parts mixed with each other and with ordinary ones.
ComplexF randomStart(std::mt19937& random)
{
    switch (random() % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        return {uniform(random, -2.0f, 2.0f), uniform(random, -2.0f, 2.0f)};
    case 5: {
        // Near a root z0 the step from z0 + e has size |e| (1 + O(e)).
        const ComplexF root = Roots[random() % 3];
        const double radius = Threshold * (1.0 + uniform(random, -3e-3f, 3e-3f));
        const double angle = uniform(random, 0.0f, 6.2831853f);
        return {float(root.re + radius * std::cos(angle)),
                float(root.im + radius * std::sin(angle))};
    }
    case 6:
        return {anyMagnitude(random), anyMagnitude(random)};
    case 7:
        return {anyBits(random), anyBits(random)};
    case 8:
        return {specialPart(random), uniform(random, -2.0f, 2.0f)};
    default:
        return random() % 2 ? ComplexF{specialPart(random), specialPart(random)}
                            : ComplexF{uniform(random, -2.0f, 2.0f), specialPart(random)};
    }
}

TEST_P(KernelPath, AgreesWithIterateNewtonOnTenMillionStarts)
{
    // The plain path is iterateNewton itself; a smaller share checks it.
    const int total = GetParam() == NewtonIsaPlain ? 1000000 : 10000000;
    const int batch = 1 << 20;
    std::mt19937 random(20240601);
    std::vector<ComplexF> starts;
    for (int done = 0; done < total; done += batch) {
        SCOPED_TRACE(done);
        const int n = total - done < batch ? total - done : batch;
        starts.resize(n);
        for (ComplexF& start : starts)
            start = randomStart(random);
        std::vector<std::uint8_t> counts(n);
        iterateNewtonRun(starts.data(), n, counts.data(), GetParam());
        expectCountsEqual(starts, counts, plainCounts(starts));
        if (HasFailure())
            return;
    }
}

TEST_P(KernelPath, SpecialStartsInEveryLane)
{
    struct Case {
        const char* name;
        ComplexF start;
    };
    const Case cases[] = {
        {"zero: the derivative vanishes", {0.0f, 0.0f}},
        {"negative zeros", {-0.0f, -0.0f}},
        {"root 1", Roots[0]},
        {"upper complex root", Roots[1]},
        {"lower complex root", Roots[2]},
        {"NaN real part", {NaN, 0.5f}},
        {"NaN imaginary part", {0.5f, NaN}},
        {"NaN both", {NaN, NaN}},
        {"+inf real part", {Inf, 0.0f}},
        {"-inf imaginary part", {0.0f, -Inf}},
        {"inf and NaN", {Inf, NaN}},
        {"both infinite", {-Inf, Inf}},
        {"smallest subnormals", {Tiny, -Tiny}},
        {"subnormal beside 1", {1.0f, Tiny}},
        {"largest floats", {Huge, -Huge}},
        {"first step exactly the tolerance", {0x1.00037p+0f, 0x1.05ccp-10f}},
        {"settles after exactly 50", {-0x1.0p-14f, 0.0f}},
        {"does not settle", {-0x1.0p-15f, 0.0f}},
        {"far out", {1.0e6f, -3.0e5f}},
    };
    // Each special start in turn at every position of a run of 40 ordinary
    // ones, so that it meets every lane of every interleaved vector.
    constexpr int RunLength = 40;
    std::mt19937 random(5);
    std::vector<ComplexF> ordinary(RunLength);
    for (ComplexF& start : ordinary)
        start = {uniform(random, -2.0f, 2.0f), uniform(random, -2.0f, 2.0f)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int position = 0; position < RunLength; ++position) {
            SCOPED_TRACE(position);
            std::vector<ComplexF> starts = ordinary;
            starts[position] = c.start;
            std::vector<std::uint8_t> counts(RunLength);
            iterateNewtonRun(starts.data(), RunLength, counts.data(), GetParam());
            expectCountsEqual(starts, counts, plainCounts(starts));
        }
    }
}

TEST_P(KernelPath, RunsOfEveryLengthWriteExactlyTheirCounts)
{
    std::mt19937 random(9);
    for (int n = 0; n <= 70; ++n) {
        SCOPED_TRACE(n);
        std::vector<ComplexF> starts(n);
        for (ComplexF& start : starts)
            start = {uniform(random, -2.0f, 2.0f), uniform(random, -2.0f, 2.0f)};
        // Guard bytes after the run must survive.
        std::vector<std::uint8_t> counts(n + 8, 0xEE);
        iterateNewtonRun(starts.data(), n, counts.data(), GetParam());
        std::vector<std::uint8_t> expected = plainCounts(starts);
        expected.resize(n + 8, 0xEE);
        expectCountsEqual(starts, counts, expected);
    }
}

// Pairs (dx, dy) whose size lies within a relative `spread` of Threshold,
// at random angles, nudged by a few units in the last place.
void addPairsAroundThreshold(std::mt19937& random, double offset, double spread, int n,
                             std::vector<float>& dx, std::vector<float>& dy)
{
    for (int k = 0; k < n; ++k) {
        const double size = Threshold * (1.0 + offset + spread * uniform(random, -1.0f, 1.0f));
        const double angle = uniform(random, 0.0f, 6.2831853f);
        float x = float(size * std::cos(angle));
        float y = float(size * std::sin(angle));
        for (int nudge = int(random() % 5) - 2; nudge != 0; nudge += nudge > 0 ? -1 : 1)
            x = std::nextafter(x, nudge > 0 ? Inf : -Inf);
        dx.push_back(random() % 2 ? x : -x);
        dy.push_back(random() % 2 ? y : -y);
    }
}

TEST_P(KernelPath, StepSizeTestMatchesTheRoundedHypotenuse)
{
    const float below = NewtonTolerance;
    const float above = std::nextafter(NewtonTolerance, Inf);
    std::vector<float> dx = {
        0.0f,  -0.0f, below, above, -below, -above, below, above, Tiny,
        Inf,   -Inf,  NaN,   Inf,   NaN,    NaN,    Huge,  Tiny,  Tiny,
        1e-3f, 7e-4f, 6e-4f, 0.0f,  Huge,   Inf,    0.0f,  1e30f, 1e-30f,
    };
    std::vector<float> dy = {
        0.0f,  0.0f,  0.0f,  0.0f,  -0.0f,  0.0f,   Tiny,  Tiny,  below,
        0.0f,  NaN,   Inf,   -Inf,  NaN,    0.0f,   Huge,  Tiny,  above,
        0.0f,  7e-4f, 8e-4f, Huge,  NaN,    Inf,    NaN,   1e-30f, 1e-30f,
    };
    std::mt19937 random(3);
    // Right at the threshold, where only the plain test can decide (no two
    // floats tie with it exactly: its significand 17179871 is a prime of the
    // form 4k + 3, so its square is no sum of two nonzero squares).
    addPairsAroundThreshold(random, 0.0, 1e-7, 200000, dx, dy);
    // Where the fast decision meets the plain one, on both sides.
    addPairsAroundThreshold(random, 0x1.0p-17, 0x1.0p-18, 200000, dx, dy);
    addPairsAroundThreshold(random, -0x1.0p-17, 0x1.0p-18, 200000, dx, dy);
    addPairsAroundThreshold(random, 0.0, 0x1.0p-14, 200000, dx, dy);
    addPairsAroundThreshold(random, 0.0, 0.5, 200000, dx, dy);
    for (int k = 0; k < 200000; ++k) {
        dx.push_back(anyBits(random));
        dy.push_back(random() % 4 ? anyBits(random) : specialPart(random));
    }
    ASSERT_EQ(dx.size(), dy.size());
    const int n = int(dx.size());
    const std::unique_ptr<bool[]> exceeds(new bool[n]);
    stepSizesExceedTolerance(dx.data(), dy.data(), n, exceeds.get(), GetParam());
    long mismatches = 0;
    for (int k = 0; k < n; ++k) {
        const bool expected = modulus({dx[k], dy[k]}) > NewtonTolerance;
        if (exceeds[k] != expected && mismatches++ < 5)
            ADD_FAILURE() << "step (" << dx[k] << ", " << dy[k] << "): " << exceeds[k];
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(KernelPath, QuotientMatchesThePlainOperatorBitForBit)
{
    // The Newton step never shows the sign of a zero quotient part (the
    // iterate it is taken from is no zero there), so the quotient is held
    // against the plain operator on its own, in every lane.
    constexpr int RunLength = 9;
    for (const QuotientCase& c : QuotientCases) {
        SCOPED_TRACE(c.name);
        for (int position = 0; position < RunLength; ++position) {
            SCOPED_TRACE(position);
            std::vector<ComplexF> dividends(RunLength, ComplexF{2, -1});
            std::vector<ComplexF> divisors(RunLength, ComplexF{0.5f, 3});
            dividends[position] = c.dividend;
            divisors[position] = c.divisor;
            std::vector<ComplexF> quotients(RunLength);
            divideRun(dividends.data(), divisors.data(), RunLength, quotients.data(),
                      GetParam());
            const ComplexF q = quotients[position];
            EXPECT_TRUE(sameBits(q.re, c.quotient.re)) << q.re;
            EXPECT_TRUE(sameBits(q.im, c.quotient.im)) << q.im;
        }
    }

    // Random pairs, special parts and equal magnitudes among them.
    std::mt19937 random(13);
    const int n = 100000;
    std::vector<ComplexF> dividends(n);
    std::vector<ComplexF> divisors(n);
    for (int k = 0; k < n; ++k) {
        dividends[k] = randomStart(random);
        divisors[k] = randomStart(random);
        if (k % 4 == 0)
            divisors[k].im = random() % 2 ? divisors[k].re : -divisors[k].re;
    }
    std::vector<ComplexF> quotients(n);
    divideRun(dividends.data(), divisors.data(), n, quotients.data(), GetParam());
    long mismatches = 0;
    for (int k = 0; k < n; ++k) {
        const ComplexF expected = dividends[k] / divisors[k];
        const ComplexF q = quotients[k];
        // NaN payloads may differ; any NaN is a NaN.
        const bool same = (sameBits(q.re, expected.re) ||
                           (std::isnan(q.re) && std::isnan(expected.re))) &&
                          (sameBits(q.im, expected.im) ||
                           (std::isnan(q.im) && std::isnan(expected.im)));
        if (!same && mismatches++ < 5)
            ADD_FAILURE() << "(" << dividends[k].re << ", " << dividends[k].im << ") / ("
                          << divisors[k].re << ", " << divisors[k].im << ") gave (" << q.re
                          << ", " << q.im << "), the operator (" << expected.re << ", "
                          << expected.im << ")";
    }
    EXPECT_EQ(mismatches, 0);
}

// The paths of this build's architecture. The others are not compiled in
// (NEON in an x86-64 build, SSE2 and AVX2 in an arm64 one) and are tested in
// the other architecture's build; a path compiled in that this processor
// lacks (AVX2 on an older x86-64) skips, saying so.
const NewtonIsa ArchitecturePaths[] = {
    NewtonIsaPlain,
#if defined(__x86_64__) || defined(_M_X64)
    NewtonIsaSse2,
    NewtonIsaAvx2,
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
    NewtonIsaNeon,
#endif
};

INSTANTIATE_TEST_SUITE_P(Paths, KernelPath, ::testing::ValuesIn(ArchitecturePaths),
                         [](const ::testing::TestParamInfo<NewtonIsa>& info) {
                             return std::string(isaName(info.param));
                         });

TEST(NewtonIsa, TheBestPathRuns)
{
    EXPECT_TRUE(newtonIsaSupported(NewtonIsaPlain));
    EXPECT_TRUE(newtonIsaSupported(bestNewtonIsa()));
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(newtonIsaSupported(NewtonIsaSse2));
    EXPECT_NE(bestNewtonIsa(), NewtonIsaPlain);
#endif
#if defined(__aarch64__)
    EXPECT_EQ(bestNewtonIsa(), NewtonIsaNeon);
#else
    EXPECT_FALSE(newtonIsaSupported(NewtonIsaNeon));
#endif
}

} // namespace
