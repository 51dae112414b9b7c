// basin_explorer's WinMain run for real on the headless backend, for the
// tests that play the user from the idle function: a fresh layer, the
// initial view, the test's idle function and spy.
#pragma once

#include "basin_explorer/platform/backends/headless/headless.h"

// The exit code of a run that the test itself ends with headlessQuit.
constexpr int RunEnded = 99;

// WinMain from the initial view on a fresh layer, with the idle function and
// the spy given (either may be null), each with its context; its exit code.
// Neither is left set afterwards, so that no context outlives the run. The
// caller empties its own log first.
int runProgram(HeadlessIdle idle, void* idleContext, LayerSpy spy, void* spyContext);

// WinMain as the start-up code calls it (no previous instance, an empty
// command line, SW_SHOWDEFAULT), on the layer as it is now.
int callWinMain();
