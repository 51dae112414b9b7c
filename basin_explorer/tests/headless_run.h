// basin_explorer's WinMain run for real on the headless backend, for the
// tests that play the user from the idle function: a fresh layer, the
// initial view, an empty message log.
#pragma once

#include "basin_explorer/platform/headless.h"

// The exit code of a run that the test itself ends with headlessQuit.
constexpr int RunEnded = 99;

// WinMain from the initial view on a fresh layer with an empty message log,
// the idle function and the recorder given (either may be null); its exit
// code.
int runProgram(HeadlessIdle idle, HeadlessRecorder recorder);

// WinMain as the start-up code calls it (no previous instance, an empty
// command line, SW_SHOWDEFAULT), on the layer as it is now.
int callWinMain();
