// A log of every message that reaches a window procedure (number, sent or
// posted, from default processing or not, wParam, lParam), filled through
// the layer's spy, and a check of the log against a captioned table of
// expected messages whose flags say what each row checks. Every row says
// how its message came, Sent or Posted: a row that says neither or both
// fails the check.
#pragma once

#include "basin_explorer/platform/backends/headless/headless.h"

#include <cstddef>
#include <vector>

// What a row of an expected sequence checks, besides the message number.
enum ExpectedFlags : unsigned {
    Sent = 1u << 0,              // delivered directly, not taken from the queue
    Posted = 1u << 1,            // taken from the queue and dispatched
    CheckWParam = 1u << 2,       // wParam is the row's
    CheckLParam = 1u << 3,       // lParam is the row's
    Optional = 1u << 4,          // the message may be missing
    DefaultProcessing = 1u << 5, // sent from inside DefWindowProcA
};

struct Expected {
    UINT message;
    unsigned flags;
    WPARAM wParam;
    LPARAM lParam;
};

// A message as it came: flags Sent or Posted, and DefaultProcessing.
struct Logged {
    UINT message;
    unsigned flags;
    WPARAM wParam;
    LPARAM lParam;
};

// A frame recalculation as the window procedure was about to receive it:
// its parameters and the outer rectangle that the layer proposed in them.
struct Recalculation {
    WPARAM wParam;
    LPARAM lParam;
    RECT proposed;
};

struct MessageLog {
    std::vector<Logged> entries;
    std::vector<Recalculation> recalculations;
};

void clearLog(MessageLog& log);

// The spy to hand to layerSetSpy, with the MessageLog it appends to as the
// context.
void logMessage(void* log, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool posted);

// The lParam of the recalculation that proposed the outer rectangle
// `proposed`, the one the pair posted in its handling must carry; the test
// fails when no recalculation proposed it.
LPARAM recalculationProposing(const MessageLog& log, RECT proposed);

// Fails the test, with both sequences written out, unless the log holds the
// expected messages in this order and nothing else (an Optional row may be
// missing).
void expectSequence(const MessageLog& log, const Expected* expected, std::size_t count,
                    const char* caption);
inline void expectSequence(const MessageLog& log, const std::vector<Expected>& expected,
                           const char* caption)
{
    expectSequence(log, expected.data(), expected.size(), caption);
}
template <std::size_t N>
void expectSequence(const MessageLog& log, const Expected (&expected)[N], const char* caption)
{
    expectSequence(log, expected, N, caption);
}
