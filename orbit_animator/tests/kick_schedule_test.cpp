// The kick schedule that the idle callback applies between frames.
#include "orbit_animator/kick_schedule.h"

#include "orbit_animator/standard_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(KickSchedule, StartsAtKickStart)
{
    // Static initialisation: the value a frame drawn before any idle pass uses.
    EXPECT_EQ(kick, 0.1);
}

TEST(KickSchedule, OneSweepOf681ValuesRepeatedExactly)
{
    double k = KickStart;
    double sweep[681];
    for (int n = 0; n < 681; ++n) {
        sweep[n] = k;
        k = nextKick(k);
    }
    // Repeated addition: idle pass n leaves 0.1 + n * 0.005 up to rounding.
    for (int n = 0; n < 681; ++n) {
        SCOPED_TRACE("idle pass " + std::to_string(n));
        EXPECT_NEAR(sweep[n], 0.1 + n * 0.005, 1e-12);
        EXPECT_GE(sweep[n], 0.1);
        EXPECT_LT(sweep[n], 3.5);
    }
    EXPECT_EQ(sweep[680], 3.4999999999999476);
    EXPECT_EQ(nextKick(sweep[680]), 0.1);

    // The next sweeps repeat the same doubles, period 681.
    for (int n = 0; n < 2 * 681; ++n) {
        ASSERT_EQ(k, sweep[n % 681]) << "idle pass " << 681 + n;
        k = nextKick(k);
    }
}

TEST(KickSchedule, ResetsOnlyAboveTheLimit)
{
    const double belowLimit = KickLimit - KickStep;
    ASSERT_EQ(belowLimit + KickStep, KickLimit);
    struct Case {
        const char* name;
        double current, next;
    };
    const Case cases[] = {
        {"first step", 0.1, 0.1 + 0.005},
        {"reaching exactly the limit keeps it", belowLimit, 3.5},
        {"passing the limit resets", 3.5, 0.1},
        {"far above resets", 100.0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextKick(c.current), c.next);
    }
}

} // namespace
