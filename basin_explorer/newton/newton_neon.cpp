// The NEON path of the vector Newton kernel, for 64-bit ARM: four lanes per
// vector, the floats in one 128-bit register and the doubles in two.
// Advanced SIMD is part of every aarch64 processor, so the path is compiled
// with the default flags and needs no question at run time. The build's
// -ffp-contract=off keeps every product and sum rounded apart: no fmla or
// fmadd, which GCC otherwise writes for a * b + c (a test reads the linked
// program for them). FCVTN narrows as the scalar conversion does, to
// nearest even with subnormals kept (Linux leaves flush-to-zero off).
// Other processors compile this unit to stubs that are never chosen.
#include "newton_vector.h"

#if defined(__aarch64__) && defined(__ARM_NEON)

#include <arm_neon.h>

namespace {

// Lanes 0 and 1 in `low`, 2 and 3 in `high`.
struct Doubles {
    float64x2_t low;
    float64x2_t high;
};
typedef float32x4_t Floats;
typedef int32x4_t Counts;
constexpr int LaneCount = 4;
// Two vectors side by side: each double operation is two instructions, so
// that is four independent register chains per statement, as the x86-64
// paths have. Chosen from the compiled code, not timed (emulation runs every
// path lane by lane): at four, iterateGroup's working set outgrows the 32
// vector registers, and GCC 12 spills three times as many of them.
constexpr int Interleave = 2;

inline uint32x4_t bitsOf(Floats x)
{
    return vreinterpretq_u32_f32(x);
}

inline Floats floatsOf(uint32x4_t x)
{
    return vreinterpretq_f32_u32(x);
}

inline Doubles widen(Floats x)
{
    return {vcvt_f64_f32(vget_low_f32(x)), vcvt_high_f64_f32(x)};
}

inline Floats narrow(Doubles x)
{
    return vcvt_high_f32_f64(vcvt_f32_f64(x.low), x.high);
}

inline Doubles addD(Doubles a, Doubles b)
{
    return {vaddq_f64(a.low, b.low), vaddq_f64(a.high, b.high)};
}

inline Doubles subD(Doubles a, Doubles b)
{
    return {vsubq_f64(a.low, b.low), vsubq_f64(a.high, b.high)};
}

inline Doubles mulD(Doubles a, Doubles b)
{
    return {vmulq_f64(a.low, b.low), vmulq_f64(a.high, b.high)};
}

inline Doubles divD(Doubles a, Doubles b)
{
    return {vdivq_f64(a.low, b.low), vdivq_f64(a.high, b.high)};
}

// mask ? a : b, lane by lane; masks are all ones or all zeros.
inline Floats selectF(Floats mask, Floats a, Floats b)
{
    return vbslq_f32(bitsOf(mask), a, b);
}

inline Doubles selectD(Doubles mask, Doubles a, Doubles b)
{
    return {vbslq_f64(vreinterpretq_u64_f64(mask.low), a.low, b.low),
            vbslq_f64(vreinterpretq_u64_f64(mask.high), a.high, b.high)};
}

// Each float mask sign-extended to fill its double lane.
inline Doubles widenMask(Floats mask)
{
    const int32x4_t lanes = vreinterpretq_s32_f32(mask);
    return {vreinterpretq_f64_s64(vmovl_s32(vget_low_s32(lanes))),
            vreinterpretq_f64_s64(vmovl_high_s32(lanes))};
}

// Four interleaved complex numbers into their real and imaginary parts.
inline void loadStarts(const ComplexF* starts, Floats& re, Floats& im)
{
    const float32x4x2_t parts = vld2q_f32(&starts[0].re);
    re = parts.val[0];
    im = parts.val[1];
}

inline Floats splatF(float x)
{
    return vdupq_n_f32(x);
}

inline Floats addF(Floats a, Floats b)
{
    return vaddq_f32(a, b);
}

inline Floats subF(Floats a, Floats b)
{
    return vsubq_f32(a, b);
}

inline Floats mulF(Floats a, Floats b)
{
    return vmulq_f32(a, b);
}

inline Floats divF(Floats a, Floats b)
{
    return vdivq_f32(a, b);
}

// FABS clears the sign bit and nothing else, NaNs included.
inline Floats absF(Floats x)
{
    return vabsq_f32(x);
}

// Ordered comparisons: false in a lane where either side is a NaN.
inline Floats greaterF(Floats a, Floats b)
{
    return floatsOf(vcgtq_f32(a, b));
}

inline Floats lessF(Floats a, Floats b)
{
    return floatsOf(vcltq_f32(a, b));
}

inline Floats andF(Floats a, Floats b)
{
    return floatsOf(vandq_u32(bitsOf(a), bitsOf(b)));
}

inline Floats orF(Floats a, Floats b)
{
    return floatsOf(vorrq_u32(bitsOf(a), bitsOf(b)));
}

// a and not b (BIC).
inline Floats andNotF(Floats a, Floats b)
{
    return floatsOf(vbicq_u32(bitsOf(a), bitsOf(b)));
}

// Bit k set where lane k's mask is set: each sign bit moved to bit k, then
// the lanes added up.
inline int signMaskF(Floats mask)
{
    const int32x4_t toLane = {0, 1, 2, 3};
    return int(vaddvq_u32(vshlq_u32(vshrq_n_u32(bitsOf(mask), 31), toLane)));
}

// The mask with lane k set where bit k of `bits` is.
inline Floats laneMaskF(int bits)
{
    const uint32x4_t laneBits = {1, 2, 4, 8};
    return floatsOf(vtstq_u32(vdupq_n_u32(std::uint32_t(bits)), laneBits));
}

inline Floats loadF(const float* lanes)
{
    return vld1q_f32(lanes);
}

inline void storeF(float* lanes, Floats x)
{
    vst1q_f32(lanes, x);
}

inline Counts zeroCounts()
{
    return vdupq_n_s32(0);
}

// One more step in each live lane: a live lane's mask is -1, and
// subtracting it counts the step.
inline Counts countLive(Counts steps, Floats live)
{
    return vsubq_s32(steps, vreinterpretq_s32_f32(live));
}

inline void storeCounts(std::int32_t* lanes, Counts steps)
{
    vst1q_s32(lanes, steps);
}

#include "newton_lanes.inc"

} // namespace

extern const bool NewtonNeonBuilt = true;

void iterateNewtonRunNeon(const ComplexF* starts, int n, std::uint8_t* counts)
{
    iterateRun(starts, n, counts);
}

void stepSizesExceedToleranceNeon(const float* dx, const float* dy, int n, bool* exceeds)
{
    testStepSizes(dx, dy, n, exceeds);
}

void divideRunNeon(const ComplexF* a, const ComplexF* b, int n, ComplexF* quotients)
{
    divideLanes(a, b, n, quotients);
}

#else

// Not a 64-bit ARM target: the path is never chosen.
extern const bool NewtonNeonBuilt = false;

void iterateNewtonRunNeon(const ComplexF*, int, std::uint8_t*) {}

void stepSizesExceedToleranceNeon(const float*, const float*, int, bool*) {}

void divideRunNeon(const ComplexF*, const ComplexF*, int, ComplexF*) {}

#endif
