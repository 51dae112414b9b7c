// A log of every message that reaches a window procedure (number, sent or
// posted, wParam, lParam), filled through the headless backend's recorder,
// and a check of the log against a captioned table of expected messages.
#pragma once

#include "basin_explorer/platform/headless.h"

#include <vector>

enum Delivery { Sent, Posted };

// Parameters that a table leaves open (pointers to the platform's own
// records, device contexts).
constexpr WPARAM AnyWParam = ~WPARAM(0);
constexpr LPARAM AnyLParam = LPARAM(0x7A7A7A7A);

struct Logged {
    UINT message;
    Delivery delivery;
    WPARAM wParam;
    LPARAM lParam;
};

typedef std::vector<Logged> MessageLog;

// The spy to hand to layerSetSpy, with the MessageLog it appends to
// as the context.
void logMessage(void* log, HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool posted);

// Fails the test, with both sequences written out, unless the log holds
// exactly the expected messages in this order.
void expectSequence(const MessageLog& log, const std::vector<Logged>& expected,
                    const char* caption);
