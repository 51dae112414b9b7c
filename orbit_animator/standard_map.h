// The standard map (a kicked rotor) and the orbit field that the animation
// draws every frame: two families of 50 seeds, followed for 1000 steps each.
// Pure double-precision arithmetic: no GL or GLUT header, and no state of its
// own; it only reads the shared kick strength.
#pragma once

// Kick strength K, read once in every step. In orbit_animator it is written
// only by the idle pass, and defined beside its schedule (kick_schedule.cpp);
// the icon tool, the tests and the benchmarks set it to draw a chosen kick.
extern double kick;

// The full turn of the angle: this twelve-digit literal, about 4.1e-13 above
// 2 pi, is the one the reduction and the view use, not 2 pi to full precision.
constexpr double TwoPi = 6.28318530718;
// Fixed coordinate of both seed lines: the literal 3.1415, not pi.
constexpr double SeedLine = 3.1415;
// TwoPi / 49 rounded to double, so the last seed, 49 * SeedSpacing, lies one
// unit in the last place above TwoPi.
constexpr double SeedSpacing = 0.12822827157510205;
constexpr int OrbitsPerFamily = 50;
constexpr int StepsPerOrbit = 1000;

// One step in place, angle first: the momentum takes the kick, the angle
// advances by the new momentum and is brought back into [0, TwoPi]. The
// momentum is never reduced.
void stepStandardMap(double& angle, double& momentum);

// Receives one point narrowed to single precision: x the angle, y the
// momentum. The context is the caller's and is handed back untouched.
typedef void (*PointSink)(void* context, float x, float y);

// Emits 2 * OrbitsPerFamily * StepsPerOrbit points: first the family seeded
// on momentum = SeedLine, then the one seeded on angle = SeedLine, each orbit
// from its seed afresh, step by step. Seeds themselves are not emitted.
void drawOrbitField(PointSink sink, void* context);
