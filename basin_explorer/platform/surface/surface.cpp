// The surface: the one owner of the client area's pixels and of their way to
// the screen. It keeps the pixels' memory, mapped from the system as the
// client area grows (on 2 MiB pages where the kernel gives them), and their
// layout in strips of StripWidth columns, again for each new size; the
// drawing state of every device context (its clip and the column that
// SetPixel last wrote); the columns that a fill of the whole client area
// leaves in one colour; what changed since the pixels last went to the
// screen; and when they go there next. It is the only caller of
// backendPresent: the rest of the layer tells it what happened (a context
// released, a message handled, the thread about to wait, the window shown,
// uncovered or resized) and it decides. It knows no handles, windows or
// brushes: gdi.cpp maps device contexts to its drawing slots and brushes to
// colours.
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
//
// The same unit serves real Windows, where USER32 keeps the window and only
// the client area's drawing comes here (win32.h): there the size is taken
// from the window whenever a context is opened, and every release presents
// at once, since the system's own default processing paints into the same
// window straight after (the class background of an erase), and what the
// context drew must be on the screen before it.
#include "basin_explorer/platform/user32/layer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstring>

namespace {

// What changed reaches the screen once it has waited a frame of a 60 Hz
// screen (DefaultPresentInterval), and whenever the thread is about to wait
// for messages: a long pass shows its columns as they come, and a click's
// erase and a short pass after it go to the screen as one picture, as a
// screen would show them anyway.
constexpr std::int64_t DefaultPresentIntervalNs = 16 * 1000 * 1000;

// During a long render pass SetPixel reads the clock only every
// ClockCheckInterval calls, to see whether what changed has waited a frame.
constexpr long ClockCheckInterval = 4096;

constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

// One cache line each, so that SetPixel finds its fields with a shift. The
// fields SetPixel reads are 64 bits wide, a width that no pixel store
// aliases.
struct alignas(64) DrawingSlot {
    // The clip; empty while the slot is not in use, so that one test covers
    // both.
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
    bool followsClient; // takes the whole client area when it is resized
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
    // The client area has a size that no present has shown yet.
    bool newSize;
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

// The layout before a resize whose pixels have not been moved yet; they
// lie in the memory that is not current.
struct EarlierLayout {
    bool pending;
    int width;
    int height;
    UniformColumns uniform;
};

struct PixelMemory {
    COLORREF* pixels;
    std::size_t bytes; // mapped
};

struct Surface {
    DrawingSlot slots[MaxDeviceContexts];
    int width;
    int height;
    // The pixels' layout: strip s, row y, column x starts at
    // s * stripPixels + y * StripWidth; stripPixels is StripWidth * height.
    std::size_t stripPixels;
    COLORREF* pixels; // memory[current]
    int current;
    PixelMemory memory[2]; // the pixels and the spare that a resize copies them to
    UniformColumns uniform;
    EarlierLayout earlier;
    Presentation presentation;
    bool shown;
    // SetPixel calls up to the last clock check, and the calls left until the
    // next, counted down from intervalCalls: one instruction counts a call
    // and tests it. All 0 at the start: the first call checks the clock.
    long pixelCallsBefore;
    long intervalCalls;
    long callsToClockCheck;
};

Surface surface;

// x and y lie inside the client area: unsigned arithmetic then needs no
// sign corrections for the division.
inline std::size_t pixelIndex(int x, int y)
{
    return std::size_t(unsigned(x) / StripWidth) * surface.stripPixels +
           std::size_t(unsigned(y)) * StripWidth + unsigned(x) % StripWidth;
}

std::size_t pixelsFor(int width, int height)
{
    return std::size_t((width + StripWidth - 1) / StripWidth) * StripWidth * std::size_t(height);
}

void unmap(PixelMemory& memory)
{
#ifdef _WIN32
    VirtualFree(memory.pixels, 0, MEM_RELEASE);
#else
    munmap(memory.pixels, memory.bytes);
#endif
    memory = {};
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
        unmap(memory);
#ifdef _WIN32
    void* mapped = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!mapped)
        return false;
#else
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    madvise(mapped, bytes, MADV_HUGEPAGE);
#endif
    memory = {static_cast<COLORREF*>(mapped), bytes};
    return true;
}

// The pixels moved, were filled or were shown: each slot asks for its next
// column's address again.
void forgetColumns()
{
    for (DrawingSlot& slot : surface.slots)
        slot.columnX = -1;
}

void useLayout(int width, int height)
{
    forgetColumns();
    surface.width = width;
    surface.height = height;
    surface.stripPixels = std::size_t(StripWidth) * height;
    surface.pixels = surface.memory[surface.current].pixels;
}

RECT clipOf(const DrawingSlot& slot)
{
    return {LONG(slot.left), LONG(slot.top), LONG(slot.left + slot.width),
            LONG(slot.top + slot.height)};
}

void setClip(DrawingSlot& slot, const RECT& clip)
{
    slot.columnX = -1;
    slot.left = clip.left;
    slot.top = clip.top;
    slot.width = clip.right - clip.left;
    slot.height = clip.bottom - clip.top;
}

// The client area has a new size: a slot that follows it takes all of it,
// any other keeps what of its clip lies inside.
void followClientArea()
{
    for (DrawingSlot& slot : surface.slots)
        if (slot.inUse)
            setClip(slot, slot.followsClient ? clientRect()
                                             : intersection(clipOf(slot), clientRect()));
}

std::int64_t presentInterval()
{
    const Presentation& p = surface.presentation;
    return p.intervalSet ? p.intervalNs : DefaultPresentIntervalNs;
}

void markChanged(const RECT& area)
{
    RECT& changed = surface.presentation.changed;
    if (isEmpty(area))
        return;
    changed = isEmpty(changed) ? area : boundingBox(changed, area);
    if (surface.presentation.waitingSinceNs == 0)
        surface.presentation.waitingSinceNs = nowNs();
}

// The strips wholly among uniform columns u: [*first, *end).
void uniformStripsOf(const UniformColumns& u, int* first, int* end)
{
    *first = int((u.left + StripWidth - 1) / StripWidth);
    *end = u.right > u.left ? int(u.right / StripWidth) : *first;
    if (*end < *first)
        *end = *first;
}

void uniformStrips(int* first, int* end)
{
    uniformStripsOf(surface.uniform, first, end);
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
        std::fill(surface.pixels + first * surface.stripPixels,
                  surface.pixels + end * surface.stripPixels, colour);
}

// Fewer uniform columns: the strips that stop lying wholly among them are
// filled in memory first.
void narrowUniform(std::int64_t left, std::int64_t right)
{
    int first;
    int end;
    uniformStrips(&first, &end);
    UniformColumns& u = surface.uniform;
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
    const UniformColumns& u = surface.uniform;
    if (end <= u.left || first >= u.right)
        return;
    if (first - u.left >= u.right - end)
        narrowUniform(u.left, first);
    else
        narrowUniform(end, u.right);
}

// The pixels of the earlier size moved into the new layout, once something
// is about to read or write them: what stays inside the client area at its
// place, the new part black. A resize is nearly always followed by a fill of
// the whole client area (the erase of a window that was sized), which makes
// the move needless. A strip holds the same columns at every height, so each
// kept strip row is one copy; a strip that was uniform is written in its
// colour without being read.
void settleLayout()
{
    EarlierLayout& earlier = surface.earlier;
    if (!earlier.pending)
        return;
    earlier.pending = false;
    const COLORREF* old = surface.memory[1 - surface.current].pixels;
    const std::size_t oldStripPixels = std::size_t(StripWidth) * earlier.height;
    int uniformFirst;
    int uniformEnd;
    uniformStripsOf(earlier.uniform, &uniformFirst, &uniformEnd);
    const int keepWidth = earlier.width < surface.width ? earlier.width : surface.width;
    const int keepHeight = earlier.height < surface.height ? earlier.height : surface.height;
    for (int strip = 0; strip * StripWidth < surface.width; ++strip) {
        COLORREF* to = surface.pixels + strip * surface.stripPixels;
        const COLORREF* from = old + strip * oldStripPixels;
        const bool wasUniform = strip >= uniformFirst && strip < uniformEnd;
        const int kept = keepWidth - strip * StripWidth;
        const int keptColumns = kept < 0 ? 0 : kept < StripWidth ? kept : StripWidth;
        for (int y = 0; y < surface.height; ++y) {
            COLORREF* row = to + std::size_t(y) * StripWidth;
            const int columns = y < keepHeight ? keptColumns : 0;
            if (columns > 0 && wasUniform)
                std::fill(row, row + columns, earlier.uniform.colour);
            else if (columns > 0)
                std::memcpy(row, from + std::size_t(y) * StripWidth, columns * sizeof(COLORREF));
            std::fill(row + columns, row + StripWidth, COLORREF(0));
        }
    }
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
    const UniformColumns& uniform = surface.uniform;
    const std::uint32_t uniformPixel = converted<order>(uniform.colour, format);
    for (LONG bandTop = area.top; bandTop < area.bottom; bandTop += BandRows) {
        const LONG bandBottom = bandTop + BandRows < area.bottom ? bandTop + BandRows : area.bottom;
        for (int strip = area.left / StripWidth; strip * StripWidth < area.right; ++strip) {
            const int first = strip * StripWidth > area.left ? strip * StripWidth : area.left;
            const int end = (strip + 1) * StripWidth < area.right ? (strip + 1) * StripWidth
                                                                  : area.right;
            const COLORREF* from = surface.pixels + pixelIndex(first, bandTop);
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

// What changed since the last present, within the client area.
RECT changedArea()
{
    const Presentation& p = surface.presentation;
    RECT changed = p.changed;
    if (p.writtenLeft < p.writtenRight) {
        const RECT written = {LONG(p.writtenLeft), 0, LONG(p.writtenRight), surface.height};
        changed = isEmpty(changed) ? written : boundingBox(changed, written);
    }
    return intersection(changed, clientRect());
}

// Whether what changed has waited a frame; starts the wait when a change
// is first seen.
bool changesHaveWaited()
{
    Presentation& p = surface.presentation;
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

// Shows what changed since the last present, if anything did and the
// window is shown.
void presentNow()
{
    Presentation& p = surface.presentation;
    const RECT changed = changedArea();
    if (!surface.shown || isEmpty(changed))
        return;
    const std::int64_t start = nowNs();
    backendPresent(surface.width, surface.height, changed);
    p.lastEndNs = nowNs();
    p.lastCostNs = p.lastEndNs - start;
    p.changed = {0, 0, 0, 0};
    p.writtenLeft = MaxClientWidth;
    p.writtenRight = 0;
    p.waitingSinceNs = 0;
    p.newSize = false;
    // The next write of each slot notes its column again.
    forgetColumns();
}

void presentIfFrameDue()
{
    if (!isEmpty(changedArea()) && changesHaveWaited())
        presentNow();
}

// During a long render pass: shows the columns drawn so far once they have
// waited a frame, and returns SetPixel's result. Out of line and called
// last, so that SetPixel's common path saves no registers for it.
[[gnu::noinline, gnu::cold]] COLORREF presentIfDue(COLORREF result)
{
    surface.pixelCallsBefore += surface.intervalCalls + 1;
    surface.intervalCalls = ClockCheckInterval - 1;
    surface.callsToClockCheck = surface.intervalCalls;
    // The first present at a new size costs the window system its new
    // buffers (at 4K some 30 ms more than another present of the whole
    // client area): it goes at the pass's first look, while the workers
    // compute the columns ahead, rather than after a frame of the pass,
    // when they would have little left to do meanwhile.
    if (surface.presentation.newSize || changesHaveWaited())
        presentNow();
    return result;
}

// SetPixel's first write into column x since the last present or the last
// write elsewhere: its address, and the note for the next present.
void useColumn(DrawingSlot& slot, int x)
{
    settleLayout();
    slot.columnX = x;
    slot.column = surface.pixels + pixelIndex(x, 0);
    writingColumns(x, x + 1);
    Presentation& p = surface.presentation;
    if (x < p.writtenLeft)
        p.writtenLeft = x;
    if (x >= p.writtenRight)
        p.writtenRight = x + 1;
}

// A column that SetPixel has not written since the last present or the
// last write elsewhere: false when it lies outside the clip (always, for a
// slot not in use, whose clip is empty).
bool enterColumn(DrawingSlot& slot, int x)
{
    if (std::uint64_t(x - slot.left) >= std::uint64_t(slot.width))
        return false;
    useColumn(slot, x);
    return true;
}

COLORREF pixelAt(int x, int y)
{
    settleLayout();
    return stripInMemory(x / StripWidth) ? surface.pixels[pixelIndex(x, y)]
                                         : surface.uniform.colour;
}

// No client area, nothing changed, every slot closed.
void clearSurface()
{
    useLayout(0, 0);
    surface.uniform = {};
    surface.earlier = {};
    for (DrawingSlot& slot : surface.slots) {
        slot = {};
        slot.columnX = -1;
    }
    const Presentation kept = surface.presentation;
    surface.presentation = {};
    surface.presentation.writtenLeft = MaxClientWidth;
    surface.presentation.intervalSet = kept.intervalSet;
    surface.presentation.intervalNs = kept.intervalNs;
}

} // namespace

// ---- Shared with the layer's other files ------------------------------------

RECT clientRect()
{
    return {0, 0, surface.width, surface.height};
}

void surfaceOpen(int width, int height)
{
    width = clampInt(width, 0, MaxClientWidth);
    height = clampInt(height, 0, MaxClientHeight);
    if (!reserve(surface.memory[surface.current], pixelsFor(width, height)))
        width = height = 0;
    useLayout(width, height);
    surface.uniform = {0, width, 0};
    surface.earlier = {};
    markChanged(clientRect());
}

void surfaceResize(int width, int height)
{
    settleLayout();
    if (!reserve(surface.memory[1 - surface.current], pixelsFor(width, height)))
        return;
    surface.earlier = {true, surface.width, surface.height, surface.uniform};
    surface.current = 1 - surface.current;
    useLayout(width, height);
    surface.uniform = {};
    followClientArea();
    markChanged(clientRect());
    surface.presentation.newSize = true;
}

void surfaceClose()
{
    clearSurface();
    surface.shown = false;
}

void surfaceShown(bool shown)
{
    surface.shown = shown;
}

// The window system lost what it showed: all of it goes again, with the
// next present (the one a resize's pass makes in its first frame, or the
// one before the thread waits), so that the exposes of one resize cost no
// present of their own.
void surfaceExposed()
{
    markChanged(clientRect());
}

void surfaceContextReleased()
{
#ifdef _WIN32
    presentNow();
#else
    presentIfFrameDue();
#endif
}

void surfaceMessageHandled()
{
    presentIfFrameDue();
}

void surfaceAboutToWait()
{
    presentNow();
}

void surfaceOpenSlot(int slot, const RECT& clip, bool followsClient)
{
    DrawingSlot& s = surface.slots[slot];
    s = {};
    s.inUse = true;
    s.followsClient = followsClient;
    setClip(s, intersection(clip, clientRect()));
}

void surfaceCloseSlot(int slot)
{
    surface.slots[slot] = {};
    surface.slots[slot].columnX = -1;
}

RECT surfaceSlotClip(int slot)
{
    return clipOf(surface.slots[slot]);
}

// Where the area spans whole strips, their rows are one run of memory.
void surfaceFill(int slot, const RECT& rect, COLORREF colour)
{
    const RECT area = intersection(rect, clipOf(surface.slots[slot]));
    if (isEmpty(area))
        return;
    const RECT client = clientRect();
    const bool whole = area.left == 0 && area.top == 0 && area.right == client.right &&
                       area.bottom == client.bottom;
    if (whole)
        surface.earlier.pending = false; // nothing of the earlier size stays
    else
        settleLayout();
    if (whole)
        surface.uniform = {0, client.right, colour};
    else if (colour != surface.uniform.colour)
        writingColumns(area.left, area.right);
    for (int strip = area.left / StripWidth; strip * StripWidth < area.right; ++strip) {
        // Uniform in this colour already, and not in memory.
        if (!stripInMemory(strip))
            continue;
        const int left = strip * StripWidth > area.left ? 0 : area.left - strip * StripWidth;
        const int right = area.right - strip * StripWidth < StripWidth
                              ? area.right - strip * StripWidth
                              : StripWidth;
        COLORREF* top = surface.pixels + strip * surface.stripPixels +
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

// A plain store into the pixels; the render pass calls this once per
// settled sample, so it does nothing else but note the column for the next
// present and count the call (the count lets the screen be brought up to
// date every frame or so).
COLORREF surfaceSetPixel(std::uintptr_t slot, int x, int y, COLORREF colour)
{
    COLORREF result = CLR_INVALID;
    if (slot < std::uintptr_t(MaxDeviceContexts)) {
        DrawingSlot& s = surface.slots[slot];
        // The column last written lies inside the clip: only a new column
        // is tested against it.
        if ((x == s.columnX || enterColumn(s, x)) &&
            std::uint64_t(y - s.top) < std::uint64_t(s.height)) {
            result = colour & 0x00FFFFFF;
            s.column[std::size_t(unsigned(y)) * StripWidth] = result;
        }
    }
    if (--surface.callsToClockCheck < 0)
        return presentIfDue(result);
    return result;
}

COLORREF surfacePixel(int slot, int x, int y)
{
    const DrawingSlot& s = surface.slots[slot];
    if (std::uint64_t(x - s.left) >= std::uint64_t(s.width) ||
        std::uint64_t(y - s.top) >= std::uint64_t(s.height))
        return CLR_INVALID;
    return pixelAt(x, y);
}

#ifdef _WIN32
void surfaceFollowWindow(int width, int height)
{
    // What the screen shows stays the window's own; the pixels start afresh
    // at a new size, black, as a resized window's new part is.
    surface.shown = true;
    if (width == surface.width && height == surface.height)
        return;
    if (surface.width == 0 && surface.height == 0)
        surfaceOpen(width, height);
    else
        surfaceResize(width, height);
    surface.presentation.changed = {0, 0, 0, 0};
}
#endif

void resetSurface()
{
    clearSurface();
    surface.shown = false;
    surface.presentation = {};
    surface.presentation.writtenLeft = MaxClientWidth;
    surface.pixelCallsBefore = 0;
    surface.intervalCalls = 0;
    surface.callsToClockCheck = 0;
}

// ---- Offered to backends and test controls --------------------------------

void layerCopyPixels(const RECT& area, void* rows, int pitch, LayerPixelFormat format)
{
    settleLayout();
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

void layerPutThroughStage(const RECT& area, std::uint32_t* stage, LayerPixelFormat format,
                          LayerPutBand put, void* context)
{
    const int width = area.right - area.left;
    if (width <= 0 || width > StagePixels)
        return;
    const int rowsAtOnce = StagePixels / width;
    for (LONG top = area.top; top < area.bottom; top += rowsAtOnce) {
        const LONG bottom = area.bottom - top < rowsAtOnce ? area.bottom : top + rowsAtOnce;
        const RECT band = {area.left, top, area.right, bottom};
        layerCopyPixels(band, stage, width * 4, format);
        put(context, band, stage);
    }
}

COLORREF layerPixel(int x, int y)
{
    if (unsigned(x) >= unsigned(surface.width) || unsigned(y) >= unsigned(surface.height))
        return CLR_INVALID;
    return pixelAt(x, y);
}

long layerSetPixelCalls()
{
    return surface.pixelCallsBefore + (surface.intervalCalls - surface.callsToClockCheck);
}

void layerSetPresentInterval(long nanoseconds)
{
    surface.presentation.intervalSet = true;
    surface.presentation.intervalNs = nanoseconds;
}
