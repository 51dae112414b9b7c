// The Newton kernel and the band table. Each stored value is a float; each
// formula is evaluated in double from float inputs and rounded once when it
// is stored, so the results do not depend on the compiler's choice of
// registers (the build forbids contraction into fused multiply-adds).
#include "newton.h"

#include <cmath>

ComplexF operator+(ComplexF a, ComplexF b)
{
    return {float(double(a.re) + b.re), float(double(a.im) + b.im)};
}

ComplexF operator-(ComplexF a, ComplexF b)
{
    return {float(double(a.re) - b.re), float(double(a.im) - b.im)};
}

ComplexF operator*(ComplexF a, ComplexF b)
{
    return {float(double(a.re) * b.re - double(a.im) * b.im),
            float(double(a.re) * b.im + double(a.im) * b.re)};
}

ComplexF operator-(ComplexF a, float b)
{
    return {float(double(a.re) - b), a.im};
}

ComplexF operator*(float a, ComplexF b)
{
    return {float(double(a) * b.re), float(double(a) * b.im)};
}

ComplexF operator/(ComplexF a, ComplexF b)
{
    // The ratio and the denominator are stored in single precision; each part
    // of the quotient is then one expression, evaluated in double. Equal
    // magnitudes divide through by the imaginary part.
    const double c = b.re;
    const double d = b.im;
    if (std::fabs(b.re) > std::fabs(b.im)) {
        const float r = float(d / c);
        const float den = float(c + d * r);
        return {float((a.re + double(a.im) * r) / den),
                float((a.im - double(a.re) * r) / den)};
    }
    const float r = float(c / d);
    const float den = float(c * r + d);
    return {float((double(a.re) * r + a.im) / den),
            float((double(a.im) * r - a.re) / den)};
}

float modulus(ComplexF a)
{
    return float(std::hypot(double(a.re), double(a.im)));
}

int iterateNewton(ComplexF start)
{
    ComplexF z = start;
    float stepSize = 1.0f;
    int count = 0;
    // The ordered comparison ends the run on a NaN step size as well.
    while (stepSize > NewtonTolerance) {
        const ComplexF old = z;
        const ComplexF square = old * old;
        const ComplexF cube = old * square;
        const ComplexF f = cube - 1.0f;
        const ComplexF derivative = 3.0f * square;
        const ComplexF quotient = f / derivative;
        z = old - quotient;
        stepSize = modulus(z - old);
        ++count;
        if (count > NewtonStepLimit)
            break;
    }
    return count;
}

namespace {

struct ColourBand {
    int lastCount;
    COLORREF colour;
};

// Band 17 holds only 49 and 50 and repeats the colour of band 14.
const ColourBand colourBands[] = {
    {3, 0x000080},  {6, 0x008000},  {9, 0x800000},  {12, 0x0000FF},
    {15, 0x00FF00}, {18, 0xFF0000}, {21, 0x0000C0}, {24, 0x00C000},
    {27, 0xC00000}, {30, 0x404000}, {33, 0x400040}, {36, 0x004040},
    {39, 0x0040C0}, {42, 0x40C000}, {45, 0xC00040}, {48, 0xC04000},
    {50, 0x40C000},
};

} // namespace

COLORREF colourForCount(int count)
{
    for (const ColourBand& band : colourBands)
        if (band.lastCount >= count)
            return band.colour;
    return colourBands[sizeof colourBands / sizeof colourBands[0] - 1].colour;
}
