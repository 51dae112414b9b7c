// The window's update region and painting, under their USER32 names:
// InvalidateRect, BeginPaint and EndPaint, the erase that a window gets at
// once when it is shown or sized, and whether WM_PAINT is due. The region is
// kept as one bounding rectangle; no ValidateRect, no GetUpdateRect, no
// regions of any other shape.
#include "basin_explorer/platform/user32/layer.h"

namespace {

struct UpdateRegion {
    bool pending;
    bool erasePending;
    RECT area;
};

struct Painting {
    UpdateRegion update;
};

Painting painting;

} // namespace

// ---- Shared with the layer's other files ------------------------------------

bool paintPending()
{
    return painting.update.pending && currentWindow() != nullptr;
}

void invalidate(const RECT& area, bool erase)
{
    UpdateRegion& u = painting.update;
    const RECT clipped = intersection(area, clientRect());
    if (!windowShown() || isEmpty(clipped))
        return;
    u.area = u.pending ? boundingBox(u.area, clipped) : clipped;
    u.pending = true;
    u.erasePending = u.erasePending || erase;
}

void trimUpdateRegion()
{
    UpdateRegion& u = painting.update;
    if (u.pending)
        u.area = intersection(u.area, clientRect());
}

void validateAll()
{
    painting.update = {};
}

// Made before anything posted meanwhile is taken from the queue, with a
// device context limited to the invalid area. The area stays invalid:
// WM_PAINT comes later.
void eraseNow()
{
    UpdateRegion& u = painting.update;
    if (!u.pending || !u.erasePending)
        return;
    u.erasePending = false;
    const HDC context = openDeviceContext(false, u.area);
    sendToWindow(currentWindow(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(context), 0);
    closePaintContext(context);
}

void resetPainting()
{
    painting = {};
}

// ---- USER32: invalidation and painting --------------------------------------

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    if (!windowExists(handle))
        return FALSE;
    invalidate(rect ? *rect : clientRect(), erase != FALSE);
    return TRUE;
}

HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint)
{
    if (!windowExists(handle) || !paint)
        return nullptr;
    UpdateRegion& u = painting.update;
    const RECT area = u.pending ? u.area : RECT{0, 0, 0, 0};
    const bool erase = u.erasePending;
    u = {};
    *paint = {};
    paint->hdc = openDeviceContext(false, area);
    paint->rcPaint = area;
    if (erase)
        paint->fErase =
            sendToWindow(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint)
        closePaintContext(paint->hdc);
    return TRUE;
}
