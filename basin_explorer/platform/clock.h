// The monotonic clock, in nanoseconds, that the render pass, the layer and
// the backends read: the pass to notice a stalled worker, the layer to pace
// its presents and to stamp messages, a backend to bound a wait. Any origin;
// only differences mean anything. Plain standard C++, no platform call: it
// lives beside the seam, where all three include it without reaching up.
#pragma once

#include <chrono>
#include <cstdint>

inline std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Whole milliseconds since startNs, a reading of nowNs: for a backend's
// wait of a limited time.
inline long millisecondsSince(std::int64_t startNs)
{
    return long((nowNs() - startNs) / 1000000);
}
