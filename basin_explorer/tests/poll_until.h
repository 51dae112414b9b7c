// A wait of the render tests' hooks for a condition that another thread
// makes true: polled every 100 µs, given up after a deadline long enough for
// any thread that can run to have run, so that a pass that waits for what
// never comes fails instead of hanging.
#pragma once

#include <chrono>
#include <thread>

constexpr std::chrono::seconds PollDeadline(10);

// True once `holds()` is; false where the deadline came first.
template <typename Condition>
bool pollUntil(Condition holds)
{
    const auto deadline = std::chrono::steady_clock::now() + PollDeadline;
    while (!holds()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}
