// Newton's method for z^3 - 1 on single-precision complex numbers, and the
// colour bands that turn a step count into a pixel colour. Pure arithmetic:
// no platform header, no state.
#pragma once

#include <cstdint>
#include <type_traits>

// 0x00BBGGRR, red in the low byte; the same type as the window code's, so
// that a unit that sees both agrees. <windows.h> declares it unsigned long,
// 32 bits wide where long is and pointers are 64 (LLP64); the layer
// elsewhere declares it std::uint32_t. Chosen by the data model, not by
// naming a platform.
typedef std::conditional<sizeof(long) == 4 && sizeof(void*) == 8, unsigned long,
                         std::uint32_t>::type COLORREF;

struct ComplexF {
    float re;
    float im;
};

// Every operation rounds its result to single precision once; a formula of
// several operations is evaluated in double from its single-precision inputs.
ComplexF operator+(ComplexF a, ComplexF b);
ComplexF operator-(ComplexF a, ComplexF b);
ComplexF operator*(ComplexF a, ComplexF b);
ComplexF operator-(ComplexF a, float b);
ComplexF operator*(float a, ComplexF b);
// Smith's method: a divisor with both parts zero gives NaN in both parts.
ComplexF operator/(ComplexF a, ComplexF b);
// hypot in double, rounded to single; an infinite part wins over a NaN one.
float modulus(ComplexF a);

// The single-precision value nearest to 0.001, bit pattern 0x3A83126F.
constexpr float NewtonTolerance = 0.001f;
constexpr int NewtonStepLimit = 50;

// Step count from 1 to NewtonStepLimit + 1; the latter means "did not settle".
int iterateNewton(ComplexF start);

// Called with counts 1 to NewtonStepLimit only.
COLORREF colourForCount(int count);
