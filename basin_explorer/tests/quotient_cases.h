// Quotients whose every bit is known, for the plain division and for the
// vector paths' own: which part of the divisor Smith's method divides
// through by shows only in the sign of a zero part of the quotient.
#pragma once

#include "basin_explorer/newton/newton.h"

#include <cstring>

struct QuotientCase {
    const char* name;
    ComplexF dividend;
    ComplexF divisor;
    ComplexF quotient;
};

const QuotientCase QuotientCases[] = {
    {"larger real part: (3 + i)/(2 + i)", {3, 1}, {2, 1}, {1.4f, -0.2f}},
    {"larger imaginary part: (1 + 3i)/(1 + 2i)", {1, 3}, {1, 2}, {1.4f, 0.2f}},
    // Through the real part it would be (+0, 1).
    {"equal magnitudes, by the imaginary part: (1 + i)/(1 - i)", {1, 1}, {1, -1}, {-0.0f, 1}},
};

// The sign bit counts: -0 and +0 compare equal but are not the same result.
inline bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
