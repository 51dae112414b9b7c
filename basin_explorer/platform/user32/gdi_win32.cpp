// GDI's part that Windows keeps (gdi.cpp asks it): the brushes are GDI32's,
// known here by their colour; GetDC's window is USER32's, and tells the
// backend and the surface where and how large the client area is; a context
// that is not the layer's goes on to GDI. Built on Windows alone;
// gdi_own.cpp is its counterpart elsewhere.
#include "basin_explorer/platform/user32/layer.h"

// ---- Shared with the layer's other files ------------------------------------

bool brushColour(HBRUSH brush, COLORREF* colour)
{
    // GDI keeps the brushes: only a solid one is known here by its colour.
    LOGBRUSH description;
    if (GetObjectA(brush, sizeof description, &description) != sizeof description ||
        description.lbStyle != BS_SOLID)
        return false;
    *colour = description.lbColor;
    return true;
}

bool paintsNothing(HBRUSH brush)
{
    LOGBRUSH description;
    return GetObjectA(brush, sizeof description, &description) == sizeof description &&
           description.lbStyle == BS_NULL;
}

void failNoDeviceContext()
{
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
}

bool clientContextReady(HWND window)
{
    RECT client;
    if (!IsWindow(window) || !GetClientRect(window, &client))
        return false;
    backendPresentInto(window);
    surfaceFollowWindow(client.right, client.bottom);
    return true;
}

int releaseOtherContext(HWND window, HDC context)
{
    return systemReleaseDC(window, context);
}

int fillOtherContext(HDC context, const RECT* rect, HBRUSH brush)
{
    return systemFillRect(context, rect, brush);
}

// ---- USER32 and GDI32: drawing -------------------------------------------

// The render pass calls this once per settled sample: the store itself is
// the surface's, inline where the build optimises across units.
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    if (slotOf(context) >= std::uintptr_t(MaxDeviceContexts))
        return systemSetPixel(context, x, y, colour);
    return surfaceSetPixel(slotOf(context), x, y, colour);
}
