// The Newton kernel over a run of start points, several at once in the
// processor's vector lanes: two double lanes with SSE2, four with AVX2 or
// NEON, or one sample at a time through iterateNewton. Every path returns, sample for
// sample, the count iterateNewton returns; iterateNewton stays the reference.
// Pure arithmetic like newton.h: no platform header, no threads, no state.
#pragma once

#include "newton.h"

#include <cstdint>

enum NewtonIsa {
    NewtonIsaPlain, // iterateNewton, one sample at a time
    NewtonIsaSse2,  // two double lanes; every x86-64 processor has them
    NewtonIsaAvx2,  // four double lanes
    NewtonIsaNeon,  // four lanes; every 64-bit ARM processor has them
};

// Whether this processor (and its operating system) runs the given path.
bool newtonIsaSupported(NewtonIsa isa);
// The fastest path this processor runs.
NewtonIsa bestNewtonIsa();

// counts[k] = iterateNewton(starts[k]) for k from 0 to n - 1. The path must
// be one that newtonIsaSupported accepts.
void iterateNewtonRun(const ComplexF* starts, int n, std::uint8_t* counts, NewtonIsa isa);

// The step-size test of the vector paths on its own, so that it can be held
// against the plain one: exceeds[k] = modulus({dx[k], dy[k]}) > NewtonTolerance.
void stepSizesExceedTolerance(const float* dx, const float* dy, int n, bool* exceeds,
                              NewtonIsa isa);

// Smith's quotient of the vector paths on its own, held against the plain
// operator the same way: quotients[k] = a[k] / b[k].
void divideRun(const ComplexF* a, const ComplexF* b, int n, ComplexF* quotients, NewtonIsa isa);
