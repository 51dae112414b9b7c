// GDI's part that the system keeps on Windows, here the layer's own (gdi.cpp
// asks it): the stock and solid brushes under their handles, GetPixel, the
// window behind GetDC, and the contexts that are not the layer's, which
// draw nothing. Built everywhere but on Windows; gdi_win32.cpp is its
// counterpart there.
#include "basin_explorer/platform/user32/layer.h"

namespace {

constexpr int MaxBrushes = 64;

// Stock brushes in the order of their GetStockObject numbers, WHITE_BRUSH
// (0) to BLACK_BRUSH (4); NULL_BRUSH (5) paints nothing.
constexpr COLORREF StockBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};

struct Brush {
    bool inUse;
    COLORREF colour;
};

struct Brushes {
    Brush brushes[MaxBrushes];
};

Brushes own;

} // namespace

// ---- Shared with the layer's other files ------------------------------------

bool brushColour(HBRUSH brush, COLORREF* colour)
{
    const std::uintptr_t value = reinterpret_cast<std::uintptr_t>(brush);
    if (value - StockObjectBase < sizeof StockBrushColours / sizeof StockBrushColours[0]) {
        *colour = StockBrushColours[value - StockObjectBase];
        return true;
    }
    const std::uintptr_t k = value - BrushBase;
    if (k < std::uintptr_t(MaxBrushes) && own.brushes[k].inUse) {
        *colour = own.brushes[k].colour;
        return true;
    }
    return false;
}

bool paintsNothing(HBRUSH brush)
{
    return reinterpret_cast<std::uintptr_t>(brush) == StockObjectBase + NULL_BRUSH;
}

void failNoDeviceContext()
{
    fail(ERROR_NOT_ENOUGH_MEMORY, "every device context is in use");
}

bool clientContextReady(HWND window)
{
    if (!windowExists(window)) {
        fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
        return false;
    }
    return true;
}

int releaseOtherContext(HWND, HDC)
{
    return 0;
}

int fillOtherContext(HDC, const RECT*, HBRUSH)
{
    return 0;
}

int liveBrushCount()
{
    int live = 0;
    for (const Brush& brush : own.brushes)
        live += brush.inUse;
    return live;
}

void resetGdi()
{
    resetDeviceContexts();
    own = {};
}

// ---- USER32 and GDI32: drawing -------------------------------------------

// The render pass calls this once per settled sample: the store itself is
// the surface's, inline where the build optimises across units.
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    return surfaceSetPixel(slotOf(context), x, y, colour);
}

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
        Brush& brush = own.brushes[k];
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
    if (k >= std::uintptr_t(MaxBrushes) || !own.brushes[k].inUse)
        return FALSE;
    own.brushes[k].inUse = false;
    return TRUE;
}
