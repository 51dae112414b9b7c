// The client area's pixels and what draws on them, under their GDI names:
// device contexts (GetDC, and the ones BeginPaint and the layer's own erase
// open), stock and solid brushes, FillRect, SetPixel and GetPixel, and the
// presentation of the pixels through the backend. The pixels are one array
// of 0x00BBGGRR values in rows of the client width; there are no bitmaps,
// pens, fonts or mapping modes.
#include "layer.h"

#include <cstring>

namespace {

constexpr int MaxDeviceContexts = 16;
constexpr int MaxBrushes = 64;

// The clock is read only every ClockCheckInterval pixel writes (a power of
// two), and the pixels go to the screen when PresentInterval has passed.
constexpr long ClockCheckInterval = 4096;
constexpr std::int64_t PresentIntervalNs = 30 * 1000 * 1000;

// Stock brushes in the order of their GetStockObject numbers, WHITE_BRUSH
// (0) to BLACK_BRUSH (4); NULL_BRUSH (5) paints nothing.
constexpr COLORREF StockBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};

struct DeviceContext {
    bool inUse;
    bool wholeClient; // from GetDC: follows the client area when it is resized
    RECT clip;
};

struct Brush {
    bool inUse;
    COLORREF colour;
};

struct Presentation {
    long pixelCallsShown; // gdi.pixelCalls when the pixels last went to the screen
    bool changed;         // a fill or a resize since then
    std::int64_t lastShownNs;
};

struct Gdi {
    int width; // of the client area, and so of every row of pixels
    int height;
    DeviceContext deviceContexts[MaxDeviceContexts];
    Brush brushes[MaxBrushes];
    long pixelCalls;
    Presentation presentation;
    COLORREF pixels[MaxClientWidth * MaxClientHeight];
};

Gdi gdi;

DeviceContext* deviceContextFrom(HDC handle)
{
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(handle) - DeviceContextBase;
    if (k >= std::uintptr_t(MaxDeviceContexts) || !gdi.deviceContexts[k].inUse)
        return nullptr;
    return &gdi.deviceContexts[k];
}

// The pixel at (x, y) of a device context, or null outside its clip.
COLORREF* pixelOf(const DeviceContext* dc, int x, int y)
{
    if (!dc || x < dc->clip.left || y < dc->clip.top || x >= dc->clip.right ||
        y >= dc->clip.bottom)
        return nullptr;
    return gdi.pixels + std::size_t(y) * gdi.width + x;
}

// The brush's colour; false for a brush that paints nothing or is no brush.
bool brushColour(HBRUSH brush, COLORREF* colour)
{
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
}

void fillArea(const RECT& area, COLORREF colour)
{
    const int width = gdi.width;
    for (LONG y = area.top; y < area.bottom; ++y) {
        COLORREF* row = gdi.pixels + std::size_t(y) * width;
        for (LONG x = area.left; x < area.right; ++x)
            row[x] = colour;
    }
    gdi.presentation.changed = true;
}

// Moves the pixels to rows of the new width, keeping what stays inside the
// client area at its place and making the new part black.
void relayoutPixels(int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    COLORREF* pixels = gdi.pixels;
    const int keepWidth = oldWidth < newWidth ? oldWidth : newWidth;
    const int keepHeight = oldHeight < newHeight ? oldHeight : newHeight;
    auto moveRow = [&](int y) {
        std::memmove(pixels + std::size_t(y) * newWidth, pixels + std::size_t(y) * oldWidth,
                     sizeof(COLORREF) * keepWidth);
        for (int x = keepWidth; x < newWidth; ++x)
            pixels[std::size_t(y) * newWidth + x] = 0;
    };
    // Rows move down in memory when the width grows, up when it shrinks.
    if (newWidth > oldWidth) {
        for (int y = keepHeight - 1; y >= 0; --y)
            moveRow(y);
    } else {
        for (int y = 0; y < keepHeight; ++y)
            moveRow(y);
    }
    for (std::size_t k = std::size_t(keepHeight) * newWidth;
         k < std::size_t(newHeight) * newWidth; ++k)
        pixels[k] = 0;
}

// During a long render pass: shows the columns drawn so far, and returns
// SetPixel's result. Out of line and called last, so that SetPixel's common
// path saves no registers for it.
[[gnu::noinline, gnu::cold]] COLORREF presentIfDue(COLORREF result)
{
    if (nowNs() - gdi.presentation.lastShownNs >= PresentIntervalNs)
        presentNow();
    return result;
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

RECT clientRect()
{
    return {0, 0, gdi.width, gdi.height};
}

void openClientArea(int width, int height)
{
    gdi.width = clampInt(width, 0, MaxClientWidth);
    gdi.height = clampInt(height, 0, MaxClientHeight);
    fillArea(clientRect(), 0);
}

void resizeClientArea(int width, int height)
{
    relayoutPixels(gdi.width, gdi.height, width, height);
    gdi.width = width;
    gdi.height = height;
    for (DeviceContext& dc : gdi.deviceContexts)
        dc.clip = dc.wholeClient ? clientRect() : intersection(dc.clip, clientRect());
    gdi.presentation.changed = true;
}

void closeClientArea()
{
    for (DeviceContext& dc : gdi.deviceContexts)
        dc.inUse = false;
    gdi.width = 0;
    gdi.height = 0;
}

HDC openDeviceContext(bool wholeClient, const RECT& clip)
{
    for (int k = 0; k < MaxDeviceContexts; ++k) {
        DeviceContext& dc = gdi.deviceContexts[k];
        if (!dc.inUse) {
            dc = {true, wholeClient, intersection(clip, clientRect())};
            return reinterpret_cast<HDC>(DeviceContextBase + k);
        }
    }
    fail(ERROR_NOT_ENOUGH_MEMORY, "every device context is in use");
    return nullptr;
}

void closePaintContext(HDC context)
{
    DeviceContext* dc = deviceContextFrom(context);
    if (dc && !dc->wholeClient)
        dc->inUse = false;
}

bool deviceContextClip(HDC context, RECT* clip)
{
    const DeviceContext* dc = deviceContextFrom(context);
    if (!dc)
        return false;
    *clip = dc->clip;
    return true;
}

void presentNow()
{
    if (!windowShown())
        return;
    backendPresent(gdi.pixels, gdi.width, gdi.height);
    gdi.presentation.pixelCallsShown = gdi.pixelCalls;
    gdi.presentation.changed = false;
    gdi.presentation.lastShownNs = nowNs();
}

void presentIfChanged()
{
    if (gdi.presentation.changed || gdi.pixelCalls != gdi.presentation.pixelCallsShown)
        presentNow();
}

// Every device context and brush given back, the counters at 0, the last
// client area's pixels black and no client area, as at process start.
void resetGdi()
{
    fillArea(clientRect(), 0);
    gdi.width = 0;
    gdi.height = 0;
    for (DeviceContext& dc : gdi.deviceContexts)
        dc = {};
    for (Brush& brush : gdi.brushes)
        brush = {};
    gdi.pixelCalls = 0;
    gdi.presentation = {};
}

// ---- Offered to backends and test controls --------------------------------

const COLORREF* layerPixels()
{
    return gdi.pixels;
}

long layerSetPixelCalls()
{
    return gdi.pixelCalls;
}

int layerOpenDeviceContexts()
{
    int open = 0;
    for (const DeviceContext& dc : gdi.deviceContexts)
        open += dc.inUse;
    return open;
}

int layerLiveBrushes()
{
    int live = 0;
    for (const Brush& brush : gdi.brushes)
        live += brush.inUse;
    return live;
}

// ---- USER32 and GDI32: drawing -------------------------------------------

HDC GetDC(HWND handle)
{
    if (!windowExists(handle)) {
        fail(ERROR_INVALID_WINDOW_HANDLE, nullptr);
        return nullptr;
    }
    return openDeviceContext(true, clientRect());
}

int ReleaseDC(HWND, HDC context)
{
    DeviceContext* dc = deviceContextFrom(context);
    if (!dc || !dc->wholeClient)
        return 0;
    dc->inUse = false;
    return 1;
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

// The right and bottom edges are exclusive; the fill is clipped to the
// device context.
int FillRect(HDC context, const RECT* rect, HBRUSH brush)
{
    const DeviceContext* dc = deviceContextFrom(context);
    if (!dc || !rect)
        return 0;
    if (reinterpret_cast<std::uintptr_t>(brush) == StockObjectBase + NULL_BRUSH)
        return 1;
    COLORREF colour;
    if (!brushColour(brush, &colour))
        return 0;
    fillArea(intersection(*rect, dc->clip), colour);
    return 1;
}

// A plain store into the client area's pixels; the render pass calls this
// once per settled sample, so it does nothing else but count the call (the
// count lets the screen be brought up to date about every 30 ms).
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    COLORREF result = CLR_INVALID;
    if (COLORREF* pixel = pixelOf(deviceContextFrom(context), x, y)) {
        result = colour & 0x00FFFFFF;
        *pixel = result;
    }
    if ((++gdi.pixelCalls & (ClockCheckInterval - 1)) == 0)
        return presentIfDue(result);
    return result;
}

COLORREF GetPixel(HDC context, int x, int y)
{
    const COLORREF* pixel = pixelOf(deviceContextFrom(context), x, y);
    return pixel ? *pixel : CLR_INVALID;
}
