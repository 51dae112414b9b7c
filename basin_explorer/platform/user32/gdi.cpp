// Drawing under its GDI names: the handles of device contexts (GetDC, and
// the ones BeginPaint and the layer's own erase open), and thin calls over
// the surface, which owns the pixels, each context's clip and column cursor,
// and every present: FillRect hands it a slot and a colour, as SetPixel and
// GetPixel do from gdi_own.cpp or gdi_win32.cpp. There are no bitmaps, pens,
// fonts or mapping modes. What the system keeps on Windows and the layer
// elsewhere (brushes, the window behind GetDC, SetPixel's test of its
// context, contexts that are not the layer's) is asked of gdi_win32.cpp or
// gdi_own.cpp, whichever the build chose.
//
// On Windows only GetDC, ReleaseDC, FillRect and SetPixel of the client area
// come here (win32.h routes them); the window, its rectangle and every brush
// are USER32's and GDI32's own, and a device context that is not one of
// these is handed back to GDI.
#include "basin_explorer/platform/user32/layer.h"

namespace {

struct DeviceContext {
    bool inUse;
    bool fromGetDC; // given back by ReleaseDC; the others by the layer itself
};

struct Gdi {
    DeviceContext deviceContexts[MaxDeviceContexts];
};

Gdi gdi;

void closeSlot(int k)
{
    gdi.deviceContexts[k] = {};
    surfaceCloseSlot(k);
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

int openSlotOf(HDC handle)
{
    const std::uintptr_t k = slotOf(handle);
    return k < std::uintptr_t(MaxDeviceContexts) && gdi.deviceContexts[k].inUse ? int(k) : -1;
}

HDC openDeviceContext(bool fromGetDC, const RECT& clip)
{
    for (int k = 0; k < MaxDeviceContexts; ++k) {
        DeviceContext& dc = gdi.deviceContexts[k];
        if (!dc.inUse) {
            dc = {true, fromGetDC};
            surfaceOpenSlot(k, clip, fromGetDC);
            return reinterpret_cast<HDC>(DeviceContextBase + k);
        }
    }
    failNoDeviceContext();
    return nullptr;
}

void closePaintContext(HDC context)
{
    const int k = openSlotOf(context);
    if (k < 0 || gdi.deviceContexts[k].fromGetDC)
        return;
    closeSlot(k);
    surfaceContextReleased();
}

bool deviceContextClip(HDC context, RECT* clip)
{
    const int k = openSlotOf(context);
    if (k < 0)
        return false;
    *clip = surfaceSlotClip(k);
    return true;
}

void closeDeviceContexts()
{
    for (int k = 0; k < MaxDeviceContexts; ++k)
        closeSlot(k);
}

void resetDeviceContexts()
{
    gdi = {};
}

int openDeviceContextCount()
{
    int open = 0;
    for (const DeviceContext& dc : gdi.deviceContexts)
        open += dc.inUse;
    return open;
}

// ---- USER32 and GDI32: drawing -------------------------------------------

HDC GetDC(HWND handle)
{
    if (!clientContextReady(handle))
        return nullptr;
    return openDeviceContext(true, clientRect());
}

int ReleaseDC(HWND window, HDC context)
{
    const int k = openSlotOf(context);
    if (k < 0 || !gdi.deviceContexts[k].fromGetDC)
        return releaseOtherContext(window, context);
    closeSlot(k);
    surfaceContextReleased();
    return 1;
}

// The right and bottom edges are exclusive; the fill is clipped to the
// device context.
int FillRect(HDC context, const RECT* rect, HBRUSH brush)
{
    const int k = openSlotOf(context);
    if (k < 0)
        return fillOtherContext(context, rect, brush);
    if (!rect)
        return 0;
    if (paintsNothing(brush))
        return 1;
    COLORREF colour;
    if (!brushColour(brush, &colour))
        return 0;
    surfaceFill(k, *rect, colour);
    return 1;
}
