// The monotonic clock, in nanoseconds, that the render pass and the layer
// both read: the pass to notice a stalled worker, the layer to pace its
// presents and to stamp messages. Any origin; only differences mean anything.
// Plain standard C++, no platform call: it lives beside the render pass, and
// the layer reads the same clock from here.
#pragma once

#include <chrono>
#include <cstdint>

inline std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
