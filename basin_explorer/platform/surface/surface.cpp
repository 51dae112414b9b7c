// The surface: the one owner of the client area's drawing and of its way to
// the screen. It keeps the drawing state of every device context (its clip
// and the column that SetPixel last wrote), what changed since the pixels
// last went to the screen, and when they go there next; the pixels
// themselves lie in the strip image (strip_image.h) below it. It alone
// presents: the rest of the layer tells it what happened (a context
// released, a message handled, the thread about to wait, the window shown,
// uncovered or resized) and it decides, asks the backend where to write,
// writes what changed there from the strip image and has the backend show
// it. It knows no handles, windows or brushes: gdi.cpp maps device contexts
// to its drawing slots and brushes to colours. Pacing stays here, beside
// SetPixel, because SetPixel itself looks at the clock every few thousand
// calls.
//
// The same unit serves real Windows, where USER32 keeps the window and only
// the client area's drawing comes here (win32.h): there the size is taken
// from the window whenever a context is opened, and every release presents
// at once, since the system's own default processing paints into the same
// window straight after (the class background of an erase), and what the
// context drew must be on the screen before it.
#include "basin_explorer/platform/clock.h"
#include "basin_explorer/platform/surface/strip_image.h"
#include "basin_explorer/platform/surface/surface.h"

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

struct Surface {
    DrawingSlot slots[MaxDeviceContexts];
    Presentation presentation;
    bool shown;
    bool resizedSinceGiveBack;
    // SetPixel calls up to the last clock check, and the calls left until the
    // next, counted down from intervalCalls: one instruction counts a call
    // and tests it. All 0 at the start: the first call checks the clock.
    long pixelCallsBefore;
    long intervalCalls;
    long callsToClockCheck;
};

Surface surface;

// The pixels moved, were filled or were shown: each slot asks for its next
// column's address again.
void forgetColumns()
{
    for (DrawingSlot& slot : surface.slots)
        slot.columnX = -1;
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
    changed = boundingBox(changed, area);
    if (surface.presentation.waitingSinceNs == 0)
        surface.presentation.waitingSinceNs = nowNs();
}

// What changed since the last present, within the client area.
RECT changedArea()
{
    const Presentation& p = surface.presentation;
    RECT changed = p.changed;
    if (p.writtenLeft < p.writtenRight) {
        const RECT written = {LONG(p.writtenLeft), 0, LONG(p.writtenRight), imageHeight()};
        changed = boundingBox(changed, written);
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

// `area` (inside the client area) to the screen: written where the backend
// asks, a band at a time, each band put before the next is written.
void present(const RECT& area)
{
    PresentTarget target;
    if (!backendPresentTarget(imageWidth(), imageHeight(), area, &target))
        return;
    // The backend may take more than what changed, never more than the
    // client area, whose top-left pixel stays where `rows` says.
    const RECT to = intersection(target.area, clientRect());
    if (!isEmpty(to) && to.left == target.area.left && to.top == target.area.top &&
        target.bandRows > 0) {
        for (LONG top = to.top; top < to.bottom; top += target.bandRows) {
            const LONG bottom =
                to.bottom - top < target.bandRows ? to.bottom : top + target.bandRows;
            const RECT band = {to.left, top, to.right, bottom};
            if (target.rows)
                imageCopy(band, target.rows, target.pitch, target.format);
            backendPutBand(band);
        }
    }
    backendEndPresent();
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
    present(changed);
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
    // The first present at a new size may cost the window system its new
    // buffers (X11's at 4K some 30 ms more than another present of the
    // whole client area): it goes at the pass's first look, while the
    // workers compute the columns ahead, rather than after a frame of the
    // pass, when they would have little left to do meanwhile.
    if ((BackendNewSizeCostsBuffers && surface.presentation.newSize) || changesHaveWaited())
        presentNow();
    return result;
}

// SetPixel's first write into column x since the last present or the last
// write elsewhere: its address, and the note for the next present.
void useColumn(DrawingSlot& slot, int x)
{
    slot.columnX = x;
    slot.column = imageColumn(x);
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

// No client area, nothing changed, every slot closed.
void clearSurface()
{
    imageClose();
    for (int slot = 0; slot < MaxDeviceContexts; ++slot)
        surfaceCloseSlot(slot);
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
    return {0, 0, imageWidth(), imageHeight()};
}

void surfaceOpen(int width, int height)
{
    imageOpen(width, height);
    forgetColumns();
    markChanged(clientRect());
}

void surfaceResize(int width, int height)
{
    if (!imageResize(width, height))
        return;
    forgetColumns();
    followClientArea();
    markChanged(clientRect());
    surface.presentation.newSize = true;
    surface.resizedSinceGiveBack = true;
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
    if (BackendPresentsAtRelease)
        presentNow();
    else
        presentIfFrameDue();
}

void surfaceMessageHandled()
{
    presentIfFrameDue();
}

void surfaceAboutToWait()
{
    presentNow();
}

bool surfaceMayGiveBack()
{
    return surface.resizedSinceGiveBack;
}

// A drag that shrinks and grows the window again and again keeps what it
// had: only an idle window gives back, once.
void surfaceGiveBack()
{
    surface.resizedSinceGiveBack = false;
    imageGiveBack();
    forgetColumns();
    backendGiveBack(imageWidth(), imageHeight());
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

void surfaceFill(int slot, const RECT& rect, COLORREF colour)
{
    const RECT area = intersection(rect, clipOf(surface.slots[slot]));
    if (isEmpty(area))
        return;
    imageFill(area, colour);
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
    return imagePixel(x, y);
}

void surfaceFollowWindow(int width, int height)
{
    // What the screen shows stays the window's own; the pixels start afresh
    // at a new size, black, as a resized window's new part is.
    surface.shown = true;
    if (width == imageWidth() && height == imageHeight())
        return;
    if (imageWidth() == 0 && imageHeight() == 0)
        surfaceOpen(width, height);
    else
        surfaceResize(width, height);
    surface.presentation.changed = {0, 0, 0, 0};
}

// ---- For the probes -----------------------------------------------------------

COLORREF surfaceClientPixel(int x, int y)
{
    if (unsigned(x) >= unsigned(imageWidth()) || unsigned(y) >= unsigned(imageHeight()))
        return CLR_INVALID;
    return imagePixel(x, y);
}

long surfaceSetPixelCalls()
{
    return surface.pixelCallsBefore + (surface.intervalCalls - surface.callsToClockCheck);
}

void surfaceSetPresentInterval(long nanoseconds)
{
    surface.presentation.intervalSet = true;
    surface.presentation.intervalNs = nanoseconds;
}

void surfacePresentArea(const RECT& area)
{
    const RECT inside = intersection(area, clientRect());
    if (!isEmpty(inside))
        present(inside);
}

void resetSurface()
{
    clearSurface();
    surface.shown = false;
    surface.resizedSinceGiveBack = false;
    surface.presentation = {};
    surface.presentation.writtenLeft = MaxClientWidth;
    surface.pixelCallsBefore = 0;
    surface.intervalCalls = 0;
    surface.callsToClockCheck = 0;
}
