// The AVX2 path of the vector Newton kernel: four double lanes per vector.
// This source alone is compiled with -mavx2 (and never with -mfma: products
// and sums must round apart), and only runs where newtonIsaSupported says so.
// It includes nothing whose inline code another unit might also emit, so no
// AVX2 instruction can leak into code that runs on other processors.
#include "newton_vector.h"

#ifdef __AVX2__

#include <immintrin.h>

namespace {

typedef __m256d Doubles;
typedef __m128 Floats;
constexpr int LaneCount = 4;
// Four vectors side by side: fastest as measured on a Zen 3 core (two gave
// 6 x the plain kernel, four 8 x, six no more).
constexpr int Interleave = 4;

inline Doubles widen(Floats x)
{
    return _mm256_cvtps_pd(x);
}

inline Floats narrow(Doubles x)
{
    return _mm256_cvtpd_ps(x);
}

inline Doubles addD(Doubles a, Doubles b)
{
    return _mm256_add_pd(a, b);
}

inline Doubles subD(Doubles a, Doubles b)
{
    return _mm256_sub_pd(a, b);
}

inline Doubles mulD(Doubles a, Doubles b)
{
    return _mm256_mul_pd(a, b);
}

inline Doubles divD(Doubles a, Doubles b)
{
    return _mm256_div_pd(a, b);
}

// mask ? a : b, lane by lane; masks are all ones or all zeros.
inline Floats selectF(Floats mask, Floats a, Floats b)
{
    return _mm_blendv_ps(b, a, mask);
}

inline Doubles selectD(Doubles mask, Doubles a, Doubles b)
{
    return _mm256_blendv_pd(b, a, mask);
}

inline Doubles widenMask(Floats mask)
{
    return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(mask)));
}

// Four interleaved complex numbers into their real and imaginary parts.
inline void loadStarts(const ComplexF* starts, Floats& re, Floats& im)
{
    const float* parts = &starts[0].re;
    const Floats low = _mm_loadu_ps(parts);
    const Floats high = _mm_loadu_ps(parts + 4);
    re = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}

#include "newton_lanes_sse.inc"
#include "newton_lanes.inc"

} // namespace

extern const bool NewtonAvx2Built = true;

void iterateNewtonRunAvx2(const ComplexF* starts, int n, std::uint8_t* counts)
{
    iterateRun(starts, n, counts);
}

void stepSizesExceedToleranceAvx2(const float* dx, const float* dy, int n, bool* exceeds)
{
    testStepSizes(dx, dy, n, exceeds);
}

void divideRunAvx2(const ComplexF* a, const ComplexF* b, int n, ComplexF* quotients)
{
    divideLanes(a, b, n, quotients);
}

#else

// Built without AVX2 (not an x86-64 target): the path is never chosen.
extern const bool NewtonAvx2Built = false;

void iterateNewtonRunAvx2(const ComplexF*, int, std::uint8_t*) {}

void stepSizesExceedToleranceAvx2(const float*, const float*, int, bool*) {}

void divideRunAvx2(const ComplexF*, const ComplexF*, int, ComplexF*) {}

#endif
