// The surface's calls, for gdi.cpp and the rest of the layer: the client
// area's size, its drawing slots (one for each device context: a clip and
// the column that SetPixel last wrote), FillRect and SetPixel into them, and
// what happened to the window, from which the surface decides when what
// changed reaches the screen. Neither the window shell nor a backend
// includes it.
#pragma once

#include "basin_explorer/platform/backend.h"
#include "basin_explorer/platform/win32.h"
#include "basin_explorer/platform/rects.h"

#include <cstdint>

constexpr int MaxDeviceContexts = 16;

// The client area: {0, 0, width, height}, empty when there is no window.
RECT clientRect();
// A client area of this size for a new window, every pixel black.
void surfaceOpen(int width, int height);
// The new size, keeping the pixels that stay inside (the new part is
// black); drawing slots follow.
void surfaceResize(int width, int height);
// No client area any more.
void surfaceClose();
// What happened, for the surface to decide what reaches the screen when.
void surfaceShown(bool shown);
void surfaceExposed();         // the window system lost what it showed
void surfaceContextReleased(); // a device context was given back
void surfaceMessageHandled();  // a dispatched message's procedure returned
void surfaceAboutToWait();     // the thread blocks until a message comes
// Whether the client area changed size since memory last went back: the
// thread then waits for its next message at most GiveBackAfterMs (the user
// has stopped dragging the window's edge) before surfaceGiveBack.
constexpr int GiveBackAfterMs = 1000;
bool surfaceMayGiveBack();
// The thread has waited a while without a message since the client area
// last changed size: the memory kept for larger sizes (pixels, an earlier
// layout, the backend's buffers) goes back to the system. The pixels stay.
void surfaceGiveBack();
// The drawing slot of device context k: its clip (inside the client area)
// and whether it takes the whole client area after a resize.
void surfaceOpenSlot(int slot, const RECT& clip, bool followsClient);
void surfaceCloseSlot(int slot);
RECT surfaceSlotClip(int slot);
// Fills rect, clipped to the slot.
void surfaceFill(int slot, const RECT& rect, COLORREF colour);
// Sets the pixel where it lies inside the slot's clip: the colour stored,
// or CLR_INVALID. Any slot number is accepted; one not in use clips all.
COLORREF surfaceSetPixel(std::uintptr_t slot, int x, int y, COLORREF colour);
// The pixel at (x, y) inside the slot's clip, or CLR_INVALID.
COLORREF surfacePixel(int slot, int x, int y);
// On Windows: the window's client size as USER32 gives it, when a context
// is opened.
void surfaceFollowWindow(int width, int height);

// ---- For the probes (probes.cpp) --------------------------------------------

// The pixel at (x, y) of the client area, CLR_INVALID outside it.
COLORREF surfaceClientPixel(int x, int y);
// Every SetPixel call since the last reset.
long surfaceSetPixelCalls();
void surfaceSetPresentInterval(long nanoseconds);
// `area` (clipped to the client area) to the screen now, whether or not it
// changed.
void surfacePresentArea(const RECT& area);
// No client area and nothing changed; the present interval is the default.
void resetSurface();
