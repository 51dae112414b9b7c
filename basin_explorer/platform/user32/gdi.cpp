// Drawing under its GDI names: the handles of device contexts (GetDC, and
// the ones BeginPaint and the layer's own erase open) and of brushes, and
// thin calls over the surface, which owns the pixels, each context's clip
// and column cursor, and every present: FillRect, SetPixel and GetPixel hand
// it a slot and a colour. There are no bitmaps, pens, fonts or mapping modes.
//
// On Windows only GetDC, ReleaseDC, FillRect and SetPixel of the client area
// come here (win32.h routes them); the window, its rectangle and every brush
// are USER32's and GDI32's own, and a device context that is not one of
// these is handed back to GDI.
#include "basin_explorer/platform/user32/layer.h"

namespace {

#ifndef _WIN32
constexpr int MaxBrushes = 64;

// Stock brushes in the order of their GetStockObject numbers, WHITE_BRUSH
// (0) to BLACK_BRUSH (4); NULL_BRUSH (5) paints nothing.
constexpr COLORREF StockBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
#endif

struct DeviceContext {
    bool inUse;
    bool fromGetDC; // given back by ReleaseDC; the others by the layer itself
};

#ifndef _WIN32
struct Brush {
    bool inUse;
    COLORREF colour;
};
#endif

struct Gdi {
    DeviceContext deviceContexts[MaxDeviceContexts];
#ifndef _WIN32
    Brush brushes[MaxBrushes];
#endif
};

Gdi gdi;

// The surface's slot of a device context handle; MaxDeviceContexts or more
// for anything else. A slot not in use has an empty clip there, so SetPixel
// needs no test of its own.
inline std::uintptr_t slotOf(HDC handle)
{
    return reinterpret_cast<std::uintptr_t>(handle) - DeviceContextBase;
}

// The slot of a device context in use, or -1.
int openSlotOf(HDC handle)
{
    const std::uintptr_t k = slotOf(handle);
    return k < std::uintptr_t(MaxDeviceContexts) && gdi.deviceContexts[k].inUse ? int(k) : -1;
}

void closeSlot(int k)
{
    gdi.deviceContexts[k] = {};
    surfaceCloseSlot(k);
}

// The brush's colour; false for a brush that paints nothing or is no brush.
bool brushColour(HBRUSH brush, COLORREF* colour)
{
#ifdef _WIN32
    // GDI keeps the brushes: only a solid one is known here by its colour.
    LOGBRUSH description;
    if (GetObjectA(brush, sizeof description, &description) != sizeof description ||
        description.lbStyle != BS_SOLID)
        return false;
    *colour = description.lbColor;
    return true;
#else
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(brush);
    if (value - StockObjectBase < sizeof StockBrushColours / sizeof StockBrushColours[0]) {
        *colour = StockBrushColours[value - StockObjectBase];
        return true;
    }
    const std::uintptr_t k = value - BrushBase;
    if (k < std::uintptr_t(MaxBrushes) && gdi.brushes[k].inUse) {
        *colour = gdi.brushes[k].colour;
        return true;
    }
    return false;
#endif
}

bool paintsNothing(HBRUSH brush)
{
#ifdef _WIN32
    LOGBRUSH description;
    return GetObjectA(brush, sizeof description, &description) == sizeof description &&
           description.lbStyle == BS_NULL;
#else
    return reinterpret_cast<std::uintptr_t>(brush) == StockObjectBase + NULL_BRUSH;
#endif
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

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
#ifdef _WIN32
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
#else
    fail(ERROR_NOT_ENOUGH_MEMORY, "every device context is in use");
#endif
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

void resetGdi()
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

#ifndef _WIN32
int liveBrushCount()
{
    int live = 0;
    for (const Brush& brush : gdi.brushes)
        live += brush.inUse;
    return live;
}
#endif

// ---- USER32 and GDI32: drawing -------------------------------------------

HDC GetDC(HWND handle)
{
#ifdef _WIN32
    RECT client;
    if (!IsWindow(handle) || !GetClientRect(handle, &client))
        return nullptr;
    backendPresentInto(handle);
    surfaceFollowWindow(client.right, client.bottom);
#else
    if (!windowExists(handle)) {
        fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
        return nullptr;
    }
#endif
    return openDeviceContext(true, clientRect());
}

int ReleaseDC(HWND window, HDC context)
{
    const int k = openSlotOf(context);
    if (k < 0 || !gdi.deviceContexts[k].fromGetDC) {
#ifdef _WIN32
        return systemReleaseDC(window, context);
#else
        (void)window;
        return 0;
#endif
    }
    closeSlot(k);
    surfaceContextReleased();
    return 1;
}

// The right and bottom edges are exclusive; the fill is clipped to the
// device context.
int FillRect(HDC context, const RECT* rect, HBRUSH brush)
{
    const int k = openSlotOf(context);
    if (k < 0) {
#ifdef _WIN32
        return systemFillRect(context, rect, brush);
#else
        return 0;
#endif
    }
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

// The render pass calls this once per settled sample: the store itself is
// the surface's, inline where the build optimises across units.
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
#ifdef _WIN32
    if (slotOf(context) >= std::uintptr_t(MaxDeviceContexts))
        return systemSetPixel(context, x, y, colour);
#endif
    return surfaceSetPixel(slotOf(context), x, y, colour);
}

#ifndef _WIN32

COLORREF GetPixel(HDC context, int x, int y)
{
    const int k = openSlotOf(context);
    return k < 0 ? CLR_INVALID : surfacePixel(k, x, y);
}

HGDIOBJ GetStockObject(int object)
{
    if (object < WHITE_BRUSH || object > NULL_BRUSH)
        return nullptr;
    return reinterpret_cast<HGDIOBJ>(StockObjectBase + object);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    for (int k = 0; k < MaxBrushes; ++k) {
        Brush& brush = gdi.brushes[k];
        if (!brush.inUse) {
            brush = {true, colour & 0x00FFFFFF};
            return reinterpret_cast<HBRUSH>(BrushBase + k);
        }
    }
    fail(ERROR_NOT_ENOUGH_MEMORY, "every brush is in use");
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(object);
    if (value - StockObjectBase <= std::uintptr_t(NULL_BRUSH))
        return TRUE; // stock objects are never freed
    const std::uintptr_t k = value - BrushBase;
    if (k >= std::uintptr_t(MaxBrushes) || !gdi.brushes[k].inUse)
        return FALSE;
    gdi.brushes[k].inUse = false;
    return TRUE;
}

#endif
