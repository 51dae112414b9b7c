// The client area's pixels and what draws on them, under their GDI names:
// device contexts (GetDC, and the ones BeginPaint and the layer's own erase
// open), stock and solid brushes, FillRect, SetPixel and GetPixel, and the
// presentation of the pixels through the backend. There are no bitmaps,
// pens, fonts or mapping modes.
//
// The pixels are 0x00BBGGRR values in strips of StripWidth columns: strip
// after strip, each strip row after row, StripWidth pixels to a row (half a
// cache line). A render pass writes column after column, each from the top:
// in this order its writes walk down one strip, two rows to a line, and the
// strip (about a processor's first-level cache at 1080 rows) is still at
// hand for its next columns, where rows of the client width would take a new
// line (and at 4K a new page) for every pixel. Eight columns measured faster
// than four (whose rows copy slowly) and sixteen (whose strip no longer fits
// that cache). The backend gets rows only when it presents, and only of what
// changed: a strip row is one short copy. The memory is mapped from the
// system as the client area grows, on 2 MiB pages where the kernel gives
// them.
#include "layer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int MaxDeviceContexts = 16;
constexpr int MaxBrushes = 64;

// What changed reaches the screen once it has waited a frame of a 60 Hz
// screen (DefaultPresentInterval), and whenever the thread is about to wait
// for messages: a long pass shows its columns as they come, and a click's
// erase and a short pass after it go to the screen as one picture, as a
// screen would show them anyway. During a pass the clock is read only every
// ClockCheckInterval pixel writes.
constexpr long ClockCheckInterval = 4096;
constexpr std::int64_t DefaultPresentIntervalNs = 16 * 1000 * 1000;

constexpr int StripWidth = 8;
constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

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

// What changed since the pixels last went to the screen. The columns that
// SetPixel wrote are kept apart from the rest, in 64-bit integers: a pixel
// store cannot alias them, so the compiler keeps SetPixel's bookkeeping in
// registers where it can.
struct Presentation {
    RECT changed; // fills and resizes; empty when none
    std::int64_t writtenLeft; // columns writtenLeft to writtenRight - 1 had a SetPixel
    std::int64_t writtenRight;
    // When the oldest change not yet shown was seen; 0 while none is known.
    std::int64_t waitingSinceNs;
    // When the last present ended, and how long it took.
    std::int64_t lastEndNs;
    std::int64_t lastCostNs;
    bool intervalSet; // by a test; DefaultPresentIntervalNs otherwise
    std::int64_t intervalNs;
};

// Columns that a fill of the whole client area left in one colour, and that
// nothing has written since. The strips that lie wholly among them are not
// in memory at all: the fill writes nothing there, a present writes the
// colour for them without reading, and a strip is filled in memory only when
// something is about to write into it (a click's erase, then the pass,
// column by column, into strips just filled and still at hand).
struct UniformColumns {
    std::int64_t left;
    std::int64_t right; // empty when right <= left
    COLORREF colour;
};

struct PixelMemory {
    COLORREF* pixels;
    std::size_t bytes; // mapped
};

struct Gdi {
    int width; // of the client area
    int height;
    // The pixels' layout: strip s, row y, column x starts at
    // s * stripPixels + y * StripWidth; stripPixels is StripWidth * height.
    std::size_t stripPixels;
    COLORREF* pixels; // memory[current]
    int current;
    PixelMemory memory[2]; // the pixels and the spare that a resize copies them to
    DeviceContext deviceContexts[MaxDeviceContexts];
    Brush brushes[MaxBrushes];
    // SetPixel calls up to the last clock check, and the calls left until the
    // next, counted down from intervalCalls: one instruction counts a call
    // and tests it. All 0 at the start: the first call checks the clock.
    UniformColumns uniform;
    long pixelCallsBefore;
    long intervalCalls;
    long callsToClockCheck;
    Presentation presentation;
};

Gdi gdi;

DeviceContext* deviceContextFrom(HDC handle)
{
    const std::uintptr_t k = reinterpret_cast<std::uintptr_t>(handle) - DeviceContextBase;
    if (k >= std::uintptr_t(MaxDeviceContexts) || !gdi.deviceContexts[k].inUse)
        return nullptr;
    return &gdi.deviceContexts[k];
}

// x and y lie inside the client area: unsigned arithmetic then needs no
// sign corrections for the division.
inline std::size_t pixelIndex(int x, int y)
{
    return std::size_t(unsigned(x) / StripWidth) * gdi.stripPixels +
           std::size_t(unsigned(y)) * StripWidth + unsigned(x) % StripWidth;
}

RECT clipOf(const DeviceContext& dc)
{
    return {LONG(dc.left), LONG(dc.top), LONG(dc.left + dc.width), LONG(dc.top + dc.height)};
}

void forgetColumns()
{
    for (DeviceContext& dc : gdi.deviceContexts)
        dc.columnX = -1;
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

std::size_t pixelsFor(int width, int height)
{
    return std::size_t((width + StripWidth - 1) / StripWidth) * StripWidth * std::size_t(height);
}

// At least `pixels` pixels in `memory`, keeping nothing of what it held;
// false when the system has no memory for them.
bool reserve(PixelMemory& memory, std::size_t pixels)
{
    const std::size_t bytes =
        (pixels * sizeof(COLORREF) + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
    if (bytes <= memory.bytes)
        return true;
    if (memory.pixels)
        munmap(memory.pixels, memory.bytes);
    memory = {};
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    madvise(mapped, bytes, MADV_HUGEPAGE);
    memory = {static_cast<COLORREF*>(mapped), bytes};
    return true;
}

void useLayout(int width, int height)
{
    forgetColumns();
    gdi.width = width;
    gdi.height = height;
    gdi.stripPixels = std::size_t(StripWidth) * height;
    gdi.pixels = gdi.memory[gdi.current].pixels;
}

std::int64_t presentInterval()
{
    const Presentation& p = gdi.presentation;
    return p.intervalSet ? p.intervalNs : DefaultPresentIntervalNs;
}

// Whether what changed has waited a frame; starts the wait when a change
// is first seen.
bool changesHaveWaited()
{
    Presentation& p = gdi.presentation;
    const std::int64_t now = nowNs();
    const std::int64_t interval = presentInterval();
    if (interval == 0)
        return true;
    if (p.waitingSinceNs == 0) {
        p.waitingSinceNs = now;
        return false;
    }
    // A pass spends at most a quarter of its time showing itself: a large
    // client area, whose presents take long, shows its columns less often.
    return now - p.waitingSinceNs >= interval && now - p.lastEndNs >= 3 * p.lastCostNs;
}

void markChanged(const RECT& area)
{
    RECT& changed = gdi.presentation.changed;
    if (isEmpty(area))
        return;
    changed = isEmpty(changed) ? area : boundingBox(changed, area);
    if (gdi.presentation.waitingSinceNs == 0)
        gdi.presentation.waitingSinceNs = nowNs();
}

// The strips wholly among the uniform columns: [*first, *end).
void uniformStrips(int* first, int* end)
{
    const UniformColumns& u = gdi.uniform;
    *first = int((u.left + StripWidth - 1) / StripWidth);
    *end = u.right > u.left ? int(u.right / StripWidth) : *first;
    if (*end < *first)
        *end = *first;
}

bool stripInMemory(int strip)
{
    int first;
    int end;
    uniformStrips(&first, &end);
    return strip < first || strip >= end;
}

void fillStrips(int first, int end, COLORREF colour)
{
    if (end > first)
        std::fill(gdi.pixels + first * gdi.stripPixels, gdi.pixels + end * gdi.stripPixels,
                  colour);
}

// Fewer uniform columns: the strips that stop lying wholly among them are
// filled in memory first.
void narrowUniform(std::int64_t left, std::int64_t right)
{
    int first;
    int end;
    uniformStrips(&first, &end);
    UniformColumns& u = gdi.uniform;
    u.left = left;
    u.right = right;
    int keptFirst;
    int keptEnd;
    uniformStrips(&keptFirst, &keptEnd);
    if (keptEnd <= keptFirst) {
        fillStrips(first, end, u.colour);
        return;
    }
    fillStrips(first, keptFirst < end ? keptFirst : end, u.colour);
    fillStrips(keptEnd > first ? keptEnd : first, end, u.colour);
}

// Columns first to end - 1 are about to be written: what stays uniform is
// the larger part on either side.
void writingColumns(std::int64_t first, std::int64_t end)
{
    const UniformColumns& u = gdi.uniform;
    if (end <= u.left || first >= u.right)
        return;
    if (first - u.left >= u.right - end)
        narrowUniform(u.left, first);
    else
        narrowUniform(end, u.right);
}

// Every strip in memory, none uniform any more.
void fillUniformStrips()
{
    narrowUniform(0, 0);
    gdi.uniform = {};
}

// The pixel at (x, y) of a device context, or null outside its clip.
COLORREF* pixelOf(const DeviceContext* dc, int x, int y)
{
    if (!dc || std::uint64_t(x - dc->left) >= std::uint64_t(dc->width) ||
        std::uint64_t(y - dc->top) >= std::uint64_t(dc->height))
        return nullptr;
    return gdi.pixels + pixelIndex(x, y);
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

// `area` lies inside the client area. Where it spans whole strips, their
// rows are one run of memory.
void fillArea(const RECT& area, COLORREF colour)
{
    if (isEmpty(area))
        return;
    const RECT client = clientRect();
    if (area.left == 0 && area.top == 0 && area.right == client.right &&
        area.bottom == client.bottom)
        gdi.uniform = {0, client.right, colour};
    else if (colour != gdi.uniform.colour)
        writingColumns(area.left, area.right);
    for (int strip = area.left / StripWidth; strip * StripWidth < area.right; ++strip) {
        // Uniform in this colour already, and not in memory.
        if (!stripInMemory(strip))
            continue;
        const int left = strip * StripWidth > area.left ? 0 : area.left - strip * StripWidth;
        const int right = area.right - strip * StripWidth < StripWidth
                              ? area.right - strip * StripWidth
                              : StripWidth;
        COLORREF* top = gdi.pixels + strip * gdi.stripPixels + std::size_t(area.top) * StripWidth;
        if (left == 0 && right == StripWidth) {
            std::fill(top, top + std::size_t(area.bottom - area.top) * StripWidth, colour);
            continue;
        }
        for (LONG y = area.top; y < area.bottom; ++y) {
            COLORREF* row = top + std::size_t(y - area.top) * StripWidth;
            std::fill(row + left, row + right, colour);
        }
    }
    // SetPixel notes its next column afresh, so that no column it writes
    // stays counted as uniform.
    forgetColumns();
    markChanged(area);
}

// The pixels in the spare memory, laid out for the new size: what stays
// inside the client area at its place, the new part black. A strip holds
// the same columns at every height, so each kept strip row is one copy.
bool relayoutPixels(int newWidth, int newHeight)
{
    PixelMemory& spare = gdi.memory[1 - gdi.current];
    if (!reserve(spare, pixelsFor(newWidth, newHeight)))
        return false;
    fillUniformStrips();
    const int keepWidth = gdi.width < newWidth ? gdi.width : newWidth;
    const int keepHeight = gdi.height < newHeight ? gdi.height : newHeight;
    const std::size_t newStripPixels = std::size_t(StripWidth) * newHeight;
    for (int strip = 0; strip * StripWidth < newWidth; ++strip) {
        COLORREF* to = spare.pixels + strip * newStripPixels;
        const COLORREF* from = gdi.pixels + strip * gdi.stripPixels;
        const int kept = keepWidth - strip * StripWidth;
        const int keptColumns = kept < 0 ? 0 : kept < StripWidth ? kept : StripWidth;
        for (int y = 0; y < newHeight; ++y) {
            COLORREF* row = to + std::size_t(y) * StripWidth;
            const int columns = y < keepHeight ? keptColumns : 0;
            if (columns > 0)
                std::memcpy(row, from + std::size_t(y) * StripWidth, columns * sizeof(COLORREF));
            std::fill(row + columns, row + StripWidth, COLORREF(0));
        }
    }
    gdi.current = 1 - gdi.current;
    useLayout(newWidth, newHeight);
    gdi.uniform = {};
    return true;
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

// A strip row's pixels, `count` of them, each channel moved to its place:
// COLORREF holds red at bit 0, green at 8, blue at 16.
enum ChannelOrder { ColorrefOrder, SwappedOrder, AnyOrder };

// The rows never overlap the pixels, and the format is a copy: the compiler
// may then do a whole strip row in a few vector operations.
template <ChannelOrder order>
inline void copyPixels(const COLORREF* __restrict from, std::uint32_t* __restrict to, int count,
                       LayerPixelFormat format)
{
    const std::uint32_t fill = format.fill;
    for (int k = 0; k < count; ++k) {
        const std::uint32_t c = from[k];
        if (order == ColorrefOrder)
            to[k] = c | fill;
        else if (order == SwappedOrder)
            to[k] = (c & 0x0000FF00) | (c << 16 & 0x00FF0000) | (c >> 16 & 0x000000FF) | fill;
        else
            to[k] = (c & 0xFF) << format.redShift | (c >> 8 & 0xFF) << format.greenShift |
                    (c >> 16 & 0xFF) << format.blueShift | fill;
    }
}

template <ChannelOrder order>
std::uint32_t converted(COLORREF c, const LayerPixelFormat& format)
{
    std::uint32_t pixel;
    copyPixels<order>(&c, &pixel, 1, format);
    return pixel;
}

// Rows are taken in bands of BandRows, strip after strip within a band: the
// rows written stay few enough for the processor to keep their pages and
// lines at hand, and each strip is read a run at a time.
constexpr int BandRows = 8;

template <ChannelOrder order>
void copyRows(const RECT& area, std::uint32_t* rows, std::size_t pitchPixels,
              const LayerPixelFormat& format)
{
    const UniformColumns& uniform = gdi.uniform;
    const std::uint32_t uniformPixel = converted<order>(uniform.colour, format);
    for (LONG bandTop = area.top; bandTop < area.bottom; bandTop += BandRows) {
        const LONG bandBottom = bandTop + BandRows < area.bottom ? bandTop + BandRows : area.bottom;
        for (int strip = area.left / StripWidth; strip * StripWidth < area.right; ++strip) {
            const int first = strip * StripWidth > area.left ? strip * StripWidth : area.left;
            const int end = (strip + 1) * StripWidth < area.right ? (strip + 1) * StripWidth
                                                                  : area.right;
            const COLORREF* from = gdi.pixels + pixelIndex(first, bandTop);
            std::uint32_t* to =
                rows + std::size_t(bandTop - area.top) * pitchPixels + (first - area.left);
            if (!stripInMemory(strip)) {
                for (LONG y = bandTop; y < bandBottom; ++y, to += pitchPixels)
                    std::fill(to, to + (end - first), uniformPixel);
                continue;
            }
            for (LONG y = bandTop; y < bandBottom; ++y) {
                // A whole strip row has a count the compiler knows.
                if (end - first == StripWidth)
                    copyPixels<order>(from, to, StripWidth, format);
                else
                    copyPixels<order>(from, to, end - first, format);
                from += StripWidth;
                to += pitchPixels;
            }
        }
    }
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

RECT clientRect()
{
    return {0, 0, gdi.width, gdi.height};
}

void openClientArea(int width, int height)
{
    width = clampInt(width, 0, MaxClientWidth);
    height = clampInt(height, 0, MaxClientHeight);
    if (!reserve(gdi.memory[gdi.current], pixelsFor(width, height)))
        width = height = 0;
    useLayout(width, height);
    fillArea(clientRect(), 0);
}

void resizeClientArea(int width, int height)
{
    if (!relayoutPixels(width, height))
        return;
    for (DeviceContext& dc : gdi.deviceContexts)
        if (dc.inUse)
            setClip(dc, dc.wholeClient ? clientRect() : intersection(clipOf(dc), clientRect()));
    markChanged(clientRect());
}

void closeClientArea()
{
    gdi.uniform = {};
    for (DeviceContext& dc : gdi.deviceContexts)
        closeDeviceContext(dc);
    useLayout(0, 0);
    const Presentation kept = gdi.presentation;
    gdi.presentation = {};
    gdi.presentation.writtenLeft = MaxClientWidth;
    gdi.presentation.intervalSet = kept.intervalSet;
    gdi.presentation.intervalNs = kept.intervalNs;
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
    dc.column = gdi.pixels + pixelIndex(x, 0);
    writingColumns(x, x + 1);
    Presentation& p = gdi.presentation;
    if (x < p.writtenLeft)
        p.writtenLeft = x;
    if (x >= p.writtenRight)
        p.writtenRight = x + 1;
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

// What changed since the last present, within the client area.
RECT changedArea()
{
    const Presentation& p = gdi.presentation;
    RECT changed = p.changed;
    if (p.writtenLeft < p.writtenRight) {
        const RECT written = {LONG(p.writtenLeft), 0, LONG(p.writtenRight), gdi.height};
        changed = isEmpty(changed) ? written : boundingBox(changed, written);
    }
    return intersection(changed, clientRect());
}

void presentNow()
{
    Presentation& p = gdi.presentation;
    const RECT changed = changedArea();
    if (!windowShown() || isEmpty(changed))
        return;
    const std::int64_t start = nowNs();
    backendPresent(gdi.width, gdi.height, changed);
    p.lastEndNs = nowNs();
    p.lastCostNs = p.lastEndNs - start;
    p.changed = {0, 0, 0, 0};
    p.writtenLeft = MaxClientWidth;
    p.writtenRight = 0;
    p.waitingSinceNs = 0;
    // The next write of each device context notes its column again.
    forgetColumns();
}

void presentIfChanged()
{
    presentNow();
}

void presentIfFrameDue()
{
    if (!isEmpty(changedArea()) && changesHaveWaited())
        presentNow();
}

void presentWhole()
{
    markChanged(clientRect());
    presentNow();
}

// Every device context and brush given back, the counters at 0, the last
// client area's pixels black and no client area, as at process start.
void resetGdi()
{
    useLayout(0, 0);
    for (DeviceContext& dc : gdi.deviceContexts)
        dc = {};
    for (Brush& brush : gdi.brushes)
        brush = {};
    gdi.uniform = {};
    gdi.pixelCallsBefore = 0;
    gdi.intervalCalls = 0;
    gdi.callsToClockCheck = 0;
    gdi.presentation = {};
    gdi.presentation.writtenLeft = MaxClientWidth;
}

// ---- Offered to backends and test controls --------------------------------

void layerCopyPixels(const RECT& area, void* rows, int pitch, LayerPixelFormat format)
{
    const RECT inside = intersection(area, clientRect());
    if (isEmpty(inside) || !rows)
        return;
    // A part of `area` outside the client area has no pixels to copy; the
    // rows still start at the area's own top-left corner.
    std::uint32_t* first = static_cast<std::uint32_t*>(rows) +
                           std::size_t(inside.top - area.top) * (pitch / 4) +
                           (inside.left - area.left);
    const std::size_t pitchPixels = std::size_t(pitch / 4);
    if (format.redShift == 0 && format.greenShift == 8 && format.blueShift == 16)
        copyRows<ColorrefOrder>(inside, first, pitchPixels, format);
    else if (format.redShift == 16 && format.greenShift == 8 && format.blueShift == 0)
        copyRows<SwappedOrder>(inside, first, pitchPixels, format);
    else
        copyRows<AnyOrder>(inside, first, pitchPixels, format);
}

COLORREF layerPixel(int x, int y)
{
    if (unsigned(x) >= unsigned(gdi.width) || unsigned(y) >= unsigned(gdi.height))
        return CLR_INVALID;
    return stripInMemory(x / StripWidth) ? gdi.pixels[pixelIndex(x, y)] : gdi.uniform.colour;
}

void layerSetPresentInterval(long nanoseconds)
{
    gdi.presentation.intervalSet = true;
    gdi.presentation.intervalNs = nanoseconds;
}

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
    const COLORREF* pixel = pixelOf(deviceContextFrom(context), x, y);
    if (!pixel)
        return CLR_INVALID;
    return stripInMemory(x / StripWidth) ? *pixel : gdi.uniform.colour;
}
