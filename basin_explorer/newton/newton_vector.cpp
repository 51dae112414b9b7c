// Dispatch of the vector Newton kernel, its plain path, and its SSE2 path
// (two double lanes, the baseline of every x86-64 processor, so compiled
// with the default flags). The AVX2 path lives in newton_avx2.cpp, the only
// source built with AVX2 enabled; the processor is asked at run time, so one
// binary runs on any x86-64 processor. The NEON path of 64-bit ARM lives in
// newton_neon.cpp.
#include "newton_vector.h"

#if defined(__x86_64__) || defined(_M_X64)
#define NEWTON_SSE2 1
#define NEWTON_X86 1
#include <emmintrin.h>
#elif defined(__EMSCRIPTEN__) && defined(__wasm_simd128__) && defined(__SSE2__)
// WebAssembly SIMD (-msimd128 -msse2): emscripten maps each SSE2 intrinsic
// used here onto one 128-bit WebAssembly operation with the same IEEE
// rounding (f64x2 arithmetic, f32x4.demote_f64x2_zero, f64x2.promote_low),
// so the two-lane path is the same arithmetic as on x86-64.
#define NEWTON_SSE2 1
#include <emmintrin.h>
#endif

extern const bool NewtonAvx2Built;
void iterateNewtonRunAvx2(const ComplexF* starts, int n, std::uint8_t* counts);
void stepSizesExceedToleranceAvx2(const float* dx, const float* dy, int n, bool* exceeds);
void divideRunAvx2(const ComplexF* a, const ComplexF* b, int n, ComplexF* quotients);
extern const bool NewtonNeonBuilt;
void iterateNewtonRunNeon(const ComplexF* starts, int n, std::uint8_t* counts);
void stepSizesExceedToleranceNeon(const float* dx, const float* dy, int n, bool* exceeds);
void divideRunNeon(const ComplexF* a, const ComplexF* b, int n, ComplexF* quotients);

#ifdef NEWTON_SSE2

namespace {

typedef __m128d Doubles;
typedef __m128 Floats; // two lanes used; the upper two only follow along
constexpr int LaneCount = 2;
// Four vectors side by side, as for AVX2: measured fastest on a Zen 3 core.
constexpr int Interleave = 4;

inline Doubles widen(Floats x)
{
    return _mm_cvtps_pd(x);
}

inline Floats narrow(Doubles x)
{
    return _mm_cvtpd_ps(x);
}

inline Doubles addD(Doubles a, Doubles b)
{
    return _mm_add_pd(a, b);
}

inline Doubles subD(Doubles a, Doubles b)
{
    return _mm_sub_pd(a, b);
}

inline Doubles mulD(Doubles a, Doubles b)
{
    return _mm_mul_pd(a, b);
}

inline Doubles divD(Doubles a, Doubles b)
{
    return _mm_div_pd(a, b);
}

// mask ? a : b, lane by lane; masks are all ones or all zeros. SSE2 has no
// blend instruction.
inline Floats selectF(Floats mask, Floats a, Floats b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

inline Doubles selectD(Doubles mask, Doubles a, Doubles b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

// The two low float masks, each repeated to fill a double lane.
inline Doubles widenMask(Floats mask)
{
    return _mm_castps_pd(_mm_unpacklo_ps(mask, mask));
}

// Two interleaved complex numbers into their real and imaginary parts.
inline void loadStarts(const ComplexF* starts, Floats& re, Floats& im)
{
    const Floats parts = _mm_loadu_ps(&starts[0].re);
    re = _mm_shuffle_ps(parts, parts, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(parts, parts, _MM_SHUFFLE(3, 1, 3, 1));
}

#include "newton_lanes_sse.inc"
#include "newton_lanes.inc"

} // namespace

#endif

bool newtonIsaSupported(NewtonIsa isa)
{
    switch (isa) {
    case NewtonIsaPlain:
        return true;
#ifdef NEWTON_SSE2
    case NewtonIsaSse2:
        return true;
#endif
#ifdef NEWTON_X86
    case NewtonIsaAvx2: {
        // libgcc reports AVX2 only where the operating system also saves
        // the wide registers (OSXSAVE and XCR0), so the answer is safe to
        // use. Asked once: in a virtual machine each CPUID is costly.
        static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
        return NewtonAvx2Built && avx2;
    }
#endif
    case NewtonIsaNeon:
        return NewtonNeonBuilt;
    default:
        return false;
    }
}

NewtonIsa bestNewtonIsa()
{
    if (newtonIsaSupported(NewtonIsaAvx2))
        return NewtonIsaAvx2;
    if (newtonIsaSupported(NewtonIsaNeon))
        return NewtonIsaNeon;
    if (newtonIsaSupported(NewtonIsaSse2))
        return NewtonIsaSse2;
    return NewtonIsaPlain;
}

void iterateNewtonRun(const ComplexF* starts, int n, std::uint8_t* counts, NewtonIsa isa)
{
    switch (isa) {
#ifdef NEWTON_SSE2
    case NewtonIsaSse2:
        iterateRun(starts, n, counts);
        return;
#endif
    case NewtonIsaAvx2:
        iterateNewtonRunAvx2(starts, n, counts);
        return;
    case NewtonIsaNeon:
        iterateNewtonRunNeon(starts, n, counts);
        return;
    default:
        for (int k = 0; k < n; ++k)
            counts[k] = std::uint8_t(iterateNewton(starts[k]));
        return;
    }
}

void stepSizesExceedTolerance(const float* dx, const float* dy, int n, bool* exceeds,
                              NewtonIsa isa)
{
    switch (isa) {
#ifdef NEWTON_SSE2
    case NewtonIsaSse2:
        testStepSizes(dx, dy, n, exceeds);
        return;
#endif
    case NewtonIsaAvx2:
        stepSizesExceedToleranceAvx2(dx, dy, n, exceeds);
        return;
    case NewtonIsaNeon:
        stepSizesExceedToleranceNeon(dx, dy, n, exceeds);
        return;
    default:
        for (int k = 0; k < n; ++k)
            exceeds[k] = modulus({dx[k], dy[k]}) > NewtonTolerance;
        return;
    }
}

void divideRun(const ComplexF* a, const ComplexF* b, int n, ComplexF* quotients, NewtonIsa isa)
{
    switch (isa) {
#ifdef NEWTON_SSE2
    case NewtonIsaSse2:
        divideLanes(a, b, n, quotients);
        return;
#endif
    case NewtonIsaAvx2:
        divideRunAvx2(a, b, n, quotients);
        return;
    case NewtonIsaNeon:
        divideRunNeon(a, b, n, quotients);
        return;
    default:
        for (int k = 0; k < n; ++k)
            quotients[k] = a[k] / b[k];
        return;
    }
}
