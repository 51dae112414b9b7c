// The map step and the orbit field. Every operation is one double operation
// rounded before the next uses it (the build forbids fused multiply-add), in
// the order the formulas are written; sin and fmod are the C library's.
#include "standard_map.h"

#include <cmath>

static_assert(SeedSpacing == TwoPi / 49, "the seed spacing is TwoPi / 49 in double");

void stepStandardMap(double& angle, double& momentum)
{
    const double s = std::sin(angle);
    momentum = s * kick + momentum;
    angle = angle + momentum;
    // fmod keeps the sign of the dividend; only a strictly negative remainder
    // is lifted, so zeros of either sign and NaN pass through. A remainder
    // within half an ulp of TwoPi below zero lifts to exactly TwoPi.
    angle = std::fmod(angle, TwoPi);
    if (angle < 0.0)
        angle = angle + TwoPi;
}

static void followOrbit(double angle, double momentum, PointSink sink, void* context)
{
    for (int step = 0; step < StepsPerOrbit; ++step) {
        stepStandardMap(angle, momentum);
        sink(context, float(angle), float(momentum));
    }
}

void drawOrbitField(PointSink sink, void* context)
{
    for (int i = 0; i < OrbitsPerFamily; ++i)
        followOrbit(double(i) * SeedSpacing, SeedLine, sink, context);
    for (int i = 0; i < OrbitsPerFamily; ++i)
        followOrbit(SeedLine, double(i) * SeedSpacing, sink, context);
}
