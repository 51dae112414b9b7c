// One step of the standard map and the orbit field it produces.
#include "orbit_animator/standard_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Point {
    float x;
    float y;
};

void recordPoint(void* context, float x, float y)
{
    static_cast<std::vector<Point>*>(context)->push_back({x, y});
}

std::vector<Point> fieldAt(double kickStrength)
{
    kick = kickStrength;
    std::vector<Point> points;
    drawOrbitField(recordPoint, &points);
    return points;
}

// Every test sets the kick it needs; none leaves its own behind.
class StandardMapTest : public ::testing::Test {
protected:
    void TearDown() override { kick = 0.1; }
};

// Equal as doubles, with zeros told apart by sign and any NaN equal to any.
bool sameDouble(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST_F(StandardMapTest, SingleSteps)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double kicked = std::sin(1.0) * 0.5 + 0.25;
    struct Case {
        const char* name;
        double kick, angle, momentum;
        double angleAfter, momentumAfter;
    };
    const Case cases[] = {
        // sin 0 = 0: the kick does nothing and the angle advances by p.
        {"from angle 0", 2.0, 0.0, 1.5, 1.5, 1.5},
        {"product first, then the sum", 0.5, 1.0, 0.25, 1.0 + kicked, kicked},
        // -1: fmod keeps the sign of the dividend, the step lifts it by TwoPi.
        {"negative remainder lifted", 0.0, 1.0, -2.0, -1.0 + TwoPi, -2.0},
        {"a full turn reduces to zero", 0.0, TwoPi, 0.0, 0.0, 0.0},
        {"negative zero kept", 1.0, -0.0, -0.0, -0.0, -0.0},
        {"minus a full turn leaves negative zero, kept", 0.0, -TwoPi, 0.0, -0.0, 0.0},
        // Half an ulp of TwoPi is 4.4e-16, so -1e-300 + TwoPi rounds to TwoPi:
        // a reduced angle may equal TwoPi itself.
        {"tiny negative remainder lifts to TwoPi", 0.0, 0.0, -1e-300, TwoPi, -1e-300},
        {"momentum is never reduced", 0.0, 0.5, 100.0, std::fmod(100.5, TwoPi), 100.0},
        // The last seed of the first family, one ulp above TwoPi, is reduced
        // only by a step, to that one ulp.
        {"last seed reduced by a step", 0.0, 49 * SeedSpacing, 0.0, 49 * SeedSpacing - TwoPi,
         0.0},
        {"NaN passes through", 1.0, NaN, 0.0, NaN, NaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kick = c.kick;
        double angle = c.angle;
        double momentum = c.momentum;
        stepStandardMap(angle, momentum);
        EXPECT_PRED2(sameDouble, angle, c.angleAfter);
        EXPECT_PRED2(sameDouble, momentum, c.momentumAfter);
    }
}

TEST(SeedSpacing, LastSeedIsOneUlpAboveTwoPi)
{
    EXPECT_EQ(SeedSpacing, TwoPi / 49);
    EXPECT_EQ(49 * SeedSpacing, std::nextafter(TwoPi, 7.0));
}

// The orbit from one seed, as the field should emit it.
std::vector<Point> orbitFrom(double angle, double momentum)
{
    std::vector<Point> points;
    for (int step = 0; step < StepsPerOrbit; ++step) {
        stepStandardMap(angle, momentum);
        points.push_back({float(angle), float(momentum)});
    }
    return points;
}

void expectSamePoints(const Point* actual, const std::vector<Point>& expected)
{
    for (size_t n = 0; n < expected.size(); ++n) {
        if (actual[n].x != expected[n].x || actual[n].y != expected[n].y) {
            ADD_FAILURE() << "point " << n << " is (" << actual[n].x << ", " << actual[n].y
                          << "), expected (" << expected[n].x << ", " << expected[n].y << ")";
            return;
        }
    }
}

TEST_F(StandardMapTest, FieldEmitsEveryOrbitFromItsSeedInOrder)
{
    // A chaotic kick: any change of a seed, of the order or a carried-over
    // value shows within a few dozen steps.
    const double chaotic = 3.0;
    const std::vector<Point> points = fieldAt(chaotic);
    ASSERT_EQ(points.size(), size_t(2 * OrbitsPerFamily * StepsPerOrbit));
    for (int i = 0; i < OrbitsPerFamily; ++i) {
        SCOPED_TRACE("orbit " + std::to_string(i));
        const Point* first = &points[size_t(i) * StepsPerOrbit];
        const Point* second = &points[size_t(OrbitsPerFamily + i) * StepsPerOrbit];
        expectSamePoints(first, orbitFrom(double(i) * SeedSpacing, SeedLine));
        expectSamePoints(second, orbitFrom(SeedLine, double(i) * SeedSpacing));
    }

    // The last seed is used as it is, one ulp above TwoPi, not reduced first.
    const std::vector<Point> fromReduced = orbitFrom(49 * SeedSpacing - TwoPi, SeedLine);
    const Point* last = &points[size_t(OrbitsPerFamily - 1) * StepsPerOrbit];
    int differing = 0;
    for (int n = 0; n < StepsPerOrbit; ++n)
        differing += last[n].x != fromReduced[size_t(n)].x;
    EXPECT_GT(differing, StepsPerOrbit / 2);

    const std::vector<Point> again = fieldAt(chaotic);
    expectSamePoints(again.data(), points);
}

TEST_F(StandardMapTest, FirstPointsOfBothFamilies)
{
    for (double k : {0.0, 0.1, 1.0, 3.4999999999999476}) {
        SCOPED_TRACE("kick " + std::to_string(k));
        const std::vector<Point> points = fieldAt(k);
        // From (0, 3.1415): sin 0 = 0, whatever the kick.
        EXPECT_EQ(points[0].x, float(SeedLine));
        EXPECT_EQ(points[0].y, float(SeedLine));
        // From (3.1415, 0): a momentum of kick * sin 3.1415, just under 1e-4 * kick.
        const Point second = points[size_t(OrbitsPerFamily) * StepsPerOrbit];
        EXPECT_EQ(second.y, float(std::sin(SeedLine) * k));
        EXPECT_EQ(second.x, float(SeedLine + std::sin(SeedLine) * k));
        if (k > 0) {
            EXPECT_GT(second.x, float(SeedLine));
            EXPECT_GT(second.y, 0.0f);
            EXPECT_LT(second.y, 1e-4 * k);
        }
    }
}

TEST_F(StandardMapTest, WithoutKickMomentaStayAndAnglesAdvance)
{
    const std::vector<Point> points = fieldAt(0.0);
    for (int orbit = 0; orbit < 2 * OrbitsPerFamily; ++orbit) {
        SCOPED_TRACE("orbit " + std::to_string(orbit));
        const bool firstFamily = orbit < OrbitsPerFamily;
        const double i = double(orbit % OrbitsPerFamily);
        const double angle0 = firstFamily ? i * SeedSpacing : SeedLine;
        const double momentum = firstFamily ? SeedLine : i * SeedSpacing;
        for (int n = 0; n < StepsPerOrbit; ++n) {
            const Point p = points[size_t(orbit) * StepsPerOrbit + size_t(n)];
            ASSERT_EQ(p.y, float(momentum));
            // n + 1 advances by the momentum, up to the rounding of each sum.
            const double expected = std::fmod(angle0 + (n + 1) * momentum, TwoPi);
            double gap = std::fabs(p.x - expected);
            gap = std::fmin(gap, TwoPi - gap);
            ASSERT_LT(gap, 1e-9 * (n + 1) + 1e-6) << "step " << n + 1;
            ASSERT_GE(p.x, 0.0f);
            ASSERT_LE(p.x, float(TwoPi));
        }
    }
}

TEST_F(StandardMapTest, LargeKickMomentaLeaveTheSquareAndAreEmitted)
{
    const std::vector<Point> points = fieldAt(3.4999999999999476);
    ASSERT_EQ(points.size(), size_t(2 * OrbitsPerFamily * StepsPerOrbit));
    int outside = 0;
    for (const Point& p : points) {
        outside += p.y < 0.0f || p.y > float(TwoPi);
        ASSERT_GE(p.x, 0.0f);
        ASSERT_LE(p.x, float(TwoPi));
    }
    EXPECT_GT(outside, 50000);
}

} // namespace
