// Drawing under its GDI names: device contexts (GetDC, and the ones
// BeginPaint and the layer's own erase open), stock and solid brushes,
// FillRect, SetPixel and GetPixel. There are no bitmaps, pens, fonts or
// mapping modes. The pixels themselves, their layout and their way to the
// screen are pixels.cpp's; SetPixel alone stores into them here, through
// the column address that pixels.cpp gives each device context, so that a
// pixel's write costs no call.
#include "layer.h"

namespace {

constexpr int MaxDeviceContexts = 16;
constexpr int MaxBrushes = 64;

// During a long render pass SetPixel reads the clock only every
// ClockCheckInterval calls, to see whether what changed has waited a frame.
constexpr long ClockCheckInterval = 4096;

// Stock brushes in the order of their GetStockObject numbers, WHITE_BRUSH
// (0) to BLACK_BRUSH (4); NULL_BRUSH (5) paints nothing.
constexpr COLORREF StockBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};

// One cache line each, so that SetPixel finds its fields with a shift. The
// fields SetPixel reads are 64 bits wide, a width that no pixel store
// aliases.
struct alignas(64) DeviceContext {
    // The clip; empty while the device context is not in use, so that one
    // test covers both.
    std::int64_t left;
    std::int64_t top;
    std::int64_t width;
    std::int64_t height;
    // The column SetPixel last wrote and the address of its top pixel: a
    // pass writes a column at a time, so only a new column costs the
    // address arithmetic and the note for the next present. -1 after
    // anything that moves the pixels or shows them.
    std::int64_t columnX;
    COLORREF* column;
    bool inUse;
    bool wholeClient; // from GetDC: follows the client area when it is resized
};

struct Brush {
    bool inUse;
    COLORREF colour;
};

struct Gdi {
    DeviceContext deviceContexts[MaxDeviceContexts];
    Brush brushes[MaxBrushes];
    // SetPixel calls up to the last clock check, and the calls left until the
    // next, counted down from intervalCalls: one instruction counts a call
    // and tests it. All 0 at the start: the first call checks the clock.
    long pixelCallsBefore;
    long intervalCalls;
    long callsToClockCheck;
};

Gdi gdi;

DeviceContext* deviceContextFrom(HDC handle)
{
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(handle) - DeviceContextBase;
    if (k >= std::uintptr_t(MaxDeviceContexts) || !gdi.deviceContexts[k].inUse)
        return nullptr;
    return &gdi.deviceContexts[k];
}

RECT clipOf(const DeviceContext& dc)
{
    return {LONG(dc.left), LONG(dc.top), LONG(dc.left + dc.width), LONG(dc.top + dc.height)};
}

void setClip(DeviceContext& dc, const RECT& clip)
{
    dc.columnX = -1;
    dc.left = clip.left;
    dc.top = clip.top;
    dc.width = clip.right - clip.left;
    dc.height = clip.bottom - clip.top;
}

void closeDeviceContext(DeviceContext& dc)
{
    dc = {};
    dc.columnX = -1;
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

// During a long render pass: shows the columns drawn so far once they have
// waited a frame, and returns SetPixel's result. Out of line and called
// last, so that SetPixel's common path saves no registers for it.
[[gnu::noinline, gnu::cold]] COLORREF presentIfDue(COLORREF result)
{
    gdi.pixelCallsBefore += gdi.intervalCalls + 1;
    gdi.intervalCalls = ClockCheckInterval - 1;
    gdi.callsToClockCheck = gdi.intervalCalls;
    if (changesHaveWaited())
        presentNow();
    return result;
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

void forgetColumns()
{
    for (DeviceContext& dc : gdi.deviceContexts)
        dc.columnX = -1;
}

void followClientArea()
{
    for (DeviceContext& dc : gdi.deviceContexts)
        if (dc.inUse)
            setClip(dc, dc.wholeClient ? clientRect() : intersection(clipOf(dc), clientRect()));
}

void closeDeviceContexts()
{
    for (DeviceContext& dc : gdi.deviceContexts)
        closeDeviceContext(dc);
}

HDC openDeviceContext(bool wholeClient, const RECT& clip)
{
    for (int k = 0; k < MaxDeviceContexts; ++k) {
        DeviceContext& dc = gdi.deviceContexts[k];
        if (!dc.inUse) {
            dc = {};
            dc.inUse = true;
            dc.wholeClient = wholeClient;
            setClip(dc, intersection(clip, clientRect()));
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
        closeDeviceContext(*dc);
}

bool deviceContextClip(HDC context, RECT* clip)
{
    const DeviceContext* dc = deviceContextFrom(context);
    if (!dc)
        return false;
    *clip = clipOf(*dc);
    return true;
}

namespace {

// SetPixel's first write into column x since the last present or the last
// write elsewhere: its address, and the note for the next present.
void useColumn(DeviceContext& dc, int x)
{
    dc.columnX = x;
    dc.column = columnToWrite(x);
}

// A column that SetPixel has not written since the last present or the
// last write elsewhere: false when it lies outside the clip (always, for a
// device context not in use, whose clip is empty).
bool enterColumn(DeviceContext& dc, int x)
{
    if (std::uint64_t(x - dc.left) >= std::uint64_t(dc.width))
        return false;
    useColumn(dc, x);
    return true;
}

} // namespace

// Every device context and brush given back, the counters at 0, the last
// client area's pixels black and no client area, as at process start.
void resetGdi()
{
    resetPixels();
    for (DeviceContext& dc : gdi.deviceContexts)
        dc = {};
    for (Brush& brush : gdi.brushes)
        brush = {};
    gdi.pixelCallsBefore = 0;
    gdi.intervalCalls = 0;
    gdi.callsToClockCheck = 0;
}

// ---- Offered to backends and test controls --------------------------------

long layerSetPixelCalls()
{
    return gdi.pixelCallsBefore + (gdi.intervalCalls - gdi.callsToClockCheck);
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
    closeDeviceContext(*dc);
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
    fillArea(intersection(*rect, clipOf(*dc)), colour);
    return 1;
}

// A plain store into the client area's pixels; the render pass calls this
// once per settled sample, so it does nothing else but note the column for
// the next present and count the call (the count lets the screen be brought
// up to date every frame or so).
COLORREF SetPixel(HDC context, int x, int y, COLORREF colour)
{
    COLORREF result = CLR_INVALID;
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(context) - DeviceContextBase;
    if (k < std::uintptr_t(MaxDeviceContexts)) {
        DeviceContext& dc = gdi.deviceContexts[k];
        // The column last written lies inside the clip: only a new column
        // is tested against it.
        if ((x == dc.columnX || enterColumn(dc, x)) &&
            std::uint64_t(y - dc.top) < std::uint64_t(dc.height)) {
            result = colour & 0x00FFFFFF;
            dc.column[std::size_t(unsigned(y)) * StripWidth] = result;
        }
    }
    if (--gdi.callsToClockCheck < 0)
        return presentIfDue(result);
    return result;
}

COLORREF GetPixel(HDC context, int x, int y)
{
    // The clip lies inside the client area.
    const DeviceContext* dc = deviceContextFrom(context);
    if (!dc || std::uint64_t(x - dc->left) >= std::uint64_t(dc->width) ||
        std::uint64_t(y - dc->top) >= std::uint64_t(dc->height))
        return CLR_INVALID;
    return pixelAt(x, y);
}
