// The kick schedule of the animation: at every idle pass the kick strength
// grows by a fixed step, and once it passes the limit it starts again. Pure
// arithmetic on one double; the idle callback applies it to `kick`.
#pragma once

constexpr double KickStart = 0.1;
constexpr double KickStep = 0.005;
// A kick strictly above the limit is reset; the limit itself would stay.
constexpr double KickLimit = 3.5;

// The kick after one idle pass. The sweep is repeated addition, never
// recomputed from a count, so its accumulated rounding is part of it: the
// largest kick is 3.4999999999999476 and a sweep has 681 values.
double nextKick(double current);
