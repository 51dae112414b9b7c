// One render pass of the current view into a window's client area.
#pragma once

#include "newton/newton_vector.h"
#include "platform/win32.h"

// The largest client area (4K UHD) for which the pass keeps the counts of
// every column in static storage at once; a larger one reuses that storage
// (8 MiB, which stays in memory once a pass has written it) as a ring of
// columns, the workers at most a ring ahead of the window thread, which is
// the slower side anyway.
constexpr int MaxPassWidth = 3840;
constexpr int MaxPassHeight = 2160;

// Runs to the last sample before it returns; writes one pixel per settled
// sample, column by column and each column top to bottom, all from the
// calling thread. The counts come from the fastest kernel this processor
// runs, computed on the worker pool.
void renderView(HWND window);

// The same pass with its counts from the given kernel path, on the worker
// pool or on the calling thread alone; the plain path on the calling thread
// is the reference pass, one sample at a time through iterateNewton. Every
// choice writes the same pixels in the same order.
void renderViewUsing(HWND window, NewtonIsa isa, bool onWorkers);

// For tests: each worker calls hook(column) with every column it takes,
// before it computes it, so that a test can see the workers' progress or
// stall one of them there; null, the default, for none. Passes that start
// after the call use it.
void setWorkerColumnHook(void (*hook)(int column));
