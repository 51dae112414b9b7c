// What tests, benchmarks and the headless backend read of the layer and do
// to it from outside: the reset of the whole layer, the window, the client
// area's pixels as they are in memory, the SetPixel count, the present
// interval and a present on demand, the open device contexts and live
// brushes, and a spy on every delivered message. A library of its own
// (platform_probes), linked by tests and the headless backend; no program
// links it, and no backend but the headless one sees it.
#pragma once

#include "basin_explorer/platform/win32.h"

// Everything back to the state at process start: no class, no window, an
// empty queue, every counter 0; the present interval is the default.
void layerReset();
// The window, or null when there is none.
HWND layerWindow();
// The pixel at (x, y) of the client area as it is in memory; CLR_INVALID
// outside the client area.
COLORREF layerPixel(int x, int y);
// Every SetPixel call, inside the client area or not.
long layerSetPixelCalls();
// During a render pass what changed is shown at most once per interval (a
// frame of a 60 Hz screen unless set); 0 shows it every few thousand pixels.
void layerSetPresentInterval(long nanoseconds);
// `area` of the client area to the screen now, as the surface presents
// what changed.
void layerPresent(RECT area);
int layerOpenDeviceContexts();
int layerLiveBrushes();
// True while DefWindowProcA runs: a message delivered meanwhile comes from
// default processing.
bool layerInDefaultProcessing();

// Called, with the context given with it, before every delivery of a message
// to a window procedure; posted is true for a message that the loop took from
// the queue and dispatched, false for one sent directly.
typedef void (*LayerSpy)(void* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                         bool posted);
void layerSetSpy(LayerSpy spy, void* context);
