// The client area's pixels: their memory, mapped from the system as the
// client area grows, on 2 MiB pages where the kernel gives them; their
// layout in strips of StripWidth columns, and again for each new size; the
// columns that a fill of the whole client area leaves in one colour; what
// changed since the pixels last went to the screen, and when they go there
// next; and the copies a backend takes of them in its own pixel format. It
// knows no handles: device contexts, brushes and the GDI calls that draw
// are in gdi.cpp.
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
// changed: a strip row is one short copy.
#include "layer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace {

// What changed reaches the screen once it has waited a frame of a 60 Hz
// screen (DefaultPresentInterval), and whenever the thread is about to wait
// for messages: a long pass shows its columns as they come, and a click's
// erase and a short pass after it go to the screen as one picture, as a
// screen would show them anyway.
constexpr std::int64_t DefaultPresentIntervalNs = 16 * 1000 * 1000;

constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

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

struct ClientArea {
    int width;
    int height;
    // The pixels' layout: strip s, row y, column x starts at
    // s * stripPixels + y * StripWidth; stripPixels is StripWidth * height.
    std::size_t stripPixels;
    COLORREF* pixels; // memory[current]
    int current;
    PixelMemory memory[2]; // the pixels and the spare that a resize copies them to
    UniformColumns uniform;
    Presentation presentation;
};

ClientArea clientArea;

// x and y lie inside the client area: unsigned arithmetic then needs no
// sign corrections for the division.
inline std::size_t pixelIndex(int x, int y)
{
    return std::size_t(unsigned(x) / StripWidth) * clientArea.stripPixels +
           std::size_t(unsigned(y)) * StripWidth + unsigned(x) % StripWidth;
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
    clientArea.width = width;
    clientArea.height = height;
    clientArea.stripPixels = std::size_t(StripWidth) * height;
    clientArea.pixels = clientArea.memory[clientArea.current].pixels;
}

std::int64_t presentInterval()
{
    const Presentation& p = clientArea.presentation;
    return p.intervalSet ? p.intervalNs : DefaultPresentIntervalNs;
}

void markChanged(const RECT& area)
{
    RECT& changed = clientArea.presentation.changed;
    if (isEmpty(area))
        return;
    changed = isEmpty(changed) ? area : boundingBox(changed, area);
    if (clientArea.presentation.waitingSinceNs == 0)
        clientArea.presentation.waitingSinceNs = nowNs();
}

// The strips wholly among the uniform columns: [*first, *end).
void uniformStrips(int* first, int* end)
{
    const UniformColumns& u = clientArea.uniform;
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
        std::fill(clientArea.pixels + first * clientArea.stripPixels,
                  clientArea.pixels + end * clientArea.stripPixels, colour);
}

// Fewer uniform columns: the strips that stop lying wholly among them are
// filled in memory first.
void narrowUniform(std::int64_t left, std::int64_t right)
{
    int first;
    int end;
    uniformStrips(&first, &end);
    UniformColumns& u = clientArea.uniform;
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
    const UniformColumns& u = clientArea.uniform;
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
    clientArea.uniform = {};
}


// The pixels in the spare memory, laid out for the new size: what stays
// inside the client area at its place, the new part black. A strip holds
// the same columns at every height, so each kept strip row is one copy.
bool relayoutPixels(int newWidth, int newHeight)
{
    PixelMemory& spare = clientArea.memory[1 - clientArea.current];
    if (!reserve(spare, pixelsFor(newWidth, newHeight)))
        return false;
    fillUniformStrips();
    const int keepWidth = clientArea.width < newWidth ? clientArea.width : newWidth;
    const int keepHeight = clientArea.height < newHeight ? clientArea.height : newHeight;
    const std::size_t newStripPixels = std::size_t(StripWidth) * newHeight;
    for (int strip = 0; strip * StripWidth < newWidth; ++strip) {
        COLORREF* to = spare.pixels + strip * newStripPixels;
        const COLORREF* from = clientArea.pixels + strip * clientArea.stripPixels;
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
    clientArea.current = 1 - clientArea.current;
    useLayout(newWidth, newHeight);
    clientArea.uniform = {};
    return true;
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
    const UniformColumns& uniform = clientArea.uniform;
    const std::uint32_t uniformPixel = converted<order>(uniform.colour, format);
    for (LONG bandTop = area.top; bandTop < area.bottom; bandTop += BandRows) {
        const LONG bandBottom = bandTop + BandRows < area.bottom ? bandTop + BandRows : area.bottom;
        for (int strip = area.left / StripWidth; strip * StripWidth < area.right; ++strip) {
            const int first = strip * StripWidth > area.left ? strip * StripWidth : area.left;
            const int end = (strip + 1) * StripWidth < area.right ? (strip + 1) * StripWidth
                                                                  : area.right;
            const COLORREF* from = clientArea.pixels + pixelIndex(first, bandTop);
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
    return {0, 0, clientArea.width, clientArea.height};
}

void openClientArea(int width, int height)
{
    width = clampInt(width, 0, MaxClientWidth);
    height = clampInt(height, 0, MaxClientHeight);
    if (!reserve(clientArea.memory[clientArea.current], pixelsFor(width, height)))
        width = height = 0;
    useLayout(width, height);
    fillArea(clientRect(), 0);
}

void resizeClientArea(int width, int height)
{
    if (!relayoutPixels(width, height))
        return;
    followClientArea();
    markChanged(clientRect());
}

void closeClientArea()
{
    clientArea.uniform = {};
    closeDeviceContexts();
    useLayout(0, 0);
    const Presentation kept = clientArea.presentation;
    clientArea.presentation = {};
    clientArea.presentation.writtenLeft = MaxClientWidth;
    clientArea.presentation.intervalSet = kept.intervalSet;
    clientArea.presentation.intervalNs = kept.intervalNs;
}

bool changesHaveWaited()
{
    Presentation& p = clientArea.presentation;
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

// Where the area spans whole strips, their rows are one run of memory.
void fillArea(const RECT& area, COLORREF colour)
{
    if (isEmpty(area))
        return;
    const RECT client = clientRect();
    if (area.left == 0 && area.top == 0 && area.right == client.right &&
        area.bottom == client.bottom)
        clientArea.uniform = {0, client.right, colour};
    else if (colour != clientArea.uniform.colour)
        writingColumns(area.left, area.right);
    for (int strip = area.left / StripWidth; strip * StripWidth < area.right; ++strip) {
        // Uniform in this colour already, and not in memory.
        if (!stripInMemory(strip))
            continue;
        const int left = strip * StripWidth > area.left ? 0 : area.left - strip * StripWidth;
        const int right = area.right - strip * StripWidth < StripWidth
                              ? area.right - strip * StripWidth
                              : StripWidth;
        COLORREF* top = clientArea.pixels + strip * clientArea.stripPixels +
                        std::size_t(area.top) * StripWidth;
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

COLORREF* columnToWrite(int x)
{
    COLORREF* column = clientArea.pixels + pixelIndex(x, 0);
    writingColumns(x, x + 1);
    Presentation& p = clientArea.presentation;
    if (x < p.writtenLeft)
        p.writtenLeft = x;
    if (x >= p.writtenRight)
        p.writtenRight = x + 1;
    return column;
}

COLORREF pixelAt(int x, int y)
{
    return stripInMemory(x / StripWidth) ? clientArea.pixels[pixelIndex(x, y)]
                                         : clientArea.uniform.colour;
}

// What changed since the last present, within the client area.
RECT changedArea()
{
    const Presentation& p = clientArea.presentation;
    RECT changed = p.changed;
    if (p.writtenLeft < p.writtenRight) {
        const RECT written = {LONG(p.writtenLeft), 0, LONG(p.writtenRight), clientArea.height};
        changed = isEmpty(changed) ? written : boundingBox(changed, written);
    }
    return intersection(changed, clientRect());
}

void presentNow()
{
    Presentation& p = clientArea.presentation;
    const RECT changed = changedArea();
    if (!windowShown() || isEmpty(changed))
        return;
    const std::int64_t start = nowNs();
    backendPresent(clientArea.width, clientArea.height, changed);
    p.lastEndNs = nowNs();
    p.lastCostNs = p.lastEndNs - start;
    p.changed = {0, 0, 0, 0};
    p.writtenLeft = MaxClientWidth;
    p.writtenRight = 0;
    p.waitingSinceNs = 0;
    // The next write of each device context notes its column again.
    forgetColumns();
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

void resetPixels()
{
    useLayout(0, 0);
    clientArea.uniform = {};
    clientArea.presentation = {};
    clientArea.presentation.writtenLeft = MaxClientWidth;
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
    if (unsigned(x) >= unsigned(clientArea.width) || unsigned(y) >= unsigned(clientArea.height))
        return CLR_INVALID;
    return pixelAt(x, y);
}

void layerSetPresentInterval(long nanoseconds)
{
    clientArea.presentation.intervalSet = true;
    clientArea.presentation.intervalNs = nanoseconds;
}

