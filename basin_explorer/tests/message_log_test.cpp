// The message log's check on its own: a row matches an entry only when
// both say the same of how the message came (sent or posted, by default
// processing or not), and a row that says neither Sent nor Posted, or
// both, fails whatever was logged.
#include "message_log.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

constexpr UINT Message = 0x0400;

// The failures expectSequence reports for one row against one entry.
int failuresOf(unsigned rowFlags, unsigned loggedFlags)
{
    MessageLog log;
    log.entries.push_back({Message, loggedFlags, 1, 2});
    const Expected row[] = {{Message, rowFlags | CheckWParam | CheckLParam, 1, 2}};
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter intercept(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        expectSequence(log, row, "one row");
    }
    return failures.size();
}

TEST(MessageLog, ARowMatchesOnlyAMessageThatCameAsItSays)
{
    struct Case {
        const char* name;
        unsigned row;
        unsigned logged;
        bool matches;
    };
    const Case cases[] = {
        {"sent, expected sent", Sent, Sent, true},
        {"posted, expected posted", Posted, Posted, true},
        {"posted, expected sent", Sent, Posted, false},
        {"sent, expected posted", Posted, Sent, false},
        {"by default processing, expected so", Sent | DefaultProcessing, Sent | DefaultProcessing,
         true},
        {"by default processing, expected directly", Sent, Sent | DefaultProcessing, false},
        {"directly, expected by default processing", Sent | DefaultProcessing, Sent, false},
        {"a row that says neither, against a sent message", 0, Sent, false},
        {"a row that says neither, against a posted message", 0, Posted, false},
        {"a row that says both", Sent | Posted, Sent, false},
        {"an optional row that says neither", Optional, Sent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failuresOf(c.row, c.logged), c.matches ? 0 : 1);
    }
}

} // namespace
