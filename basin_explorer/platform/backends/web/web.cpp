// The web backend: the layer's window as a canvas on a page, in a program
// built with emscripten. The canvas is the client area, one pixel of the
// client area to one pixel of the screen: its size is the canvas's box in
// device pixels (its CSS size times devicePixelRatio, as the browser lays it
// out), and a new ratio (the browser's zoom, a move to another screen) is a
// resize like any other. The page around it stands in for the desktop, so
// screen coordinates are the page's device pixels (CSS pixels from the
// document's top-left corner, scrolling included, times the ratio) and the
// layer's fixed frame lies around the canvas. The canvas starts at the size
// the window asks for, in CSS pixels, and once the browser window is resized
// takes the whole of its container on the page.
//
// Input comes as Pointer Events, from a mouse, a pen or a touch screen. A
// mouse's or a pen's buttons are the buttons. On a touch screen a tap is the
// left click; a long press (LongPressMs without moving) and a tap of two
// fingers are the right click; a finger that moves is no click. The page
// neither scrolls nor zooms over the canvas (touch-action: none).
//
// The program's thread is the page's: where the layer would block waiting
// for an event, the program is unwound (Asyncify) and the browser runs until
// the page reports one. The presents also give the browser turns, so that
// the columns drawn so far appear during a long render pass as they do on a
// desktop. Not a renderer: what changed of the layer's pixels is copied to
// the canvas as it is, with nothing drawn but them.
//
// Implements: window (a canvas), show and hide, resize (the page's layout and
// the device pixel ratio), mouse, pen and touch buttons, the pointer's
// position, presents of what changed.
// Not implemented: keys, expose (the page keeps the canvas), close (a page is
// not closed by the program), quit requests from outside.
#include "basin_explorer/platform/backend.h"

#include <emscripten.h>

#include <cstdint>

namespace {

// Canvas pixels are RGBA bytes: COLORREF's order with an opaque alpha.
constexpr PixelFormat CanvasPixels = {0, 8, 16, 0xFF000000, 8, 8, 8};

struct Stage {
    std::uint32_t pixels[StagePixels];
    // The pixels of the last present are on the canvas, but the browser has
    // not had the turn it shows them in.
    bool turnOwed;
    // The present under way: when it started, and when the turn it owed
    // was given.
    double startMs;
    double turnedMs;
};

Stage stage;

// What the page queues for the program, one event as these fields, in this
// order; BackendEvent's fields that the page never fills stay 0.
enum WebEventField {
    FieldKind,
    FieldButton,
    FieldX,
    FieldY,
    FieldWidth,
    FieldHeight,
    FieldCount,
};

} // namespace

// The page's side, in web_library.js, kept in Module.basinWeb: the canvas
// and its 2D context, the events not yet taken, the pointer's position in
// screen coordinates, the client size last reported, and what a test or a
// benchmark reads of the program's state (waiting: blocked for an event;
// waits: how often it has started to wait; waitStartedAt: when it last did,
// in the page's performance.now() milliseconds; presses: the button presses
// queued, left, middle and right; times: milliseconds spent in presents and
// in the turns they give the browser, and from an event's queueing to the
// program's waking).
extern "C" {
// Opens the canvas at width x height CSS pixels; `numbers` are
// EventNumbers, the page's only knowledge of backend.h.
void webOpen(const char* title, int width, int height, const int* numbers);
int webClientWidth();
int webClientHeight();
void webShow(int shown);
// The canvas's box in screen coordinates, into rect (left, top, right,
// bottom): exactly the client area, whatever the ratio.
void webCanvasBox(LONG* rect);
int webCursorX();
int webCursorY();
// Copies the oldest event into fields and takes it; 0 when none waits.
int webTakeEvent(int* fields);
// Returns once the page has queued an event; meanwhile the browser runs.
// False when one was there already, and the browser has not run.
bool webWaitForEvent();
// A turn for the browser, which shows the canvas only between tasks: a
// message to the page itself comes back as soon as the browser has done what
// waits (a timer of 0 ms would wait 4 ms once nested).
void webGiveTurn();
void webNotePresent(double presentMs, double turnMs);
// The canvas takes the client area's size; resizing it clears it. True when
// it had another size.
bool webSizeCanvas(int width, int height);
// Rows of RGBA bytes, width x height of them, onto the canvas at (left, top).
// An image over the module's memory needs no copy; memory shared with worker
// threads cannot back one, and is copied into memory of the page's own,
// kept from one present to the next.
void webPutPixels(const void* rgba, int left, int top, int width, int height);
}

namespace {

// The event kinds and buttons that the page queues, in the order webOpen
// reads them.
const int EventNumbers[] = {BackendButtonDown, BackendButtonUp, BackendPointerMoved,
                            BackendResized,    BackendLeft,     BackendRight};

} // namespace

const char* backendOpenWindow(const char*, const char* title, bool, int, int, int* clientWidth,
                              int* clientHeight)
{
    webOpen(title, *clientWidth, *clientHeight, EventNumbers);
    *clientWidth = webClientWidth();
    *clientHeight = webClientHeight();
    return nullptr;
}

void backendShowWindow(bool shown)
{
    webShow(shown);
}

void backendCloseWindow()
{
    webShow(false);
}

POINT backendClientOrigin()
{
    const RECT box = backendClientRect();
    return {box.left, box.top};
}

RECT backendClientRect()
{
    LONG box[4] = {};
    webCanvasBox(box);
    return {box[0], box[1], box[2], box[3]};
}

POINT backendCursorPos()
{
    return {webCursorX(), webCursorY()};
}

// A wait for a while is a wait for the next event: the page's memory never
// shrinks, so there is nothing to give back after it.
bool backendNextEvent(BackendEvent* event, int waitMs)
{
    const bool wait = waitMs != 0;
    int fields[FieldCount] = {};
    if (!webTakeEvent(fields)) {
        if (!wait)
            return false;
        if (webWaitForEvent())
            stage.turnOwed = false;
        if (!webTakeEvent(fields))
            return false;
    }
    *event = {};
    event->kind = BackendEventKind(fields[FieldKind]);
    event->button = fields[FieldButton];
    event->x = fields[FieldX];
    event->y = fields[FieldY];
    event->width = fields[FieldWidth];
    event->height = fields[FieldHeight];
    return true;
}

// A canvas at a new size costs no more than another present, and the
// page's thread, which makes both, is the render pass's slower side.
const bool BackendNewSizeCostsBuffers = false;
const bool BackendPresentsAtRelease = false;

// The browser shows the canvas only in a turn of its own, after the program
// has given the thread back: each present gives the turn that the last one
// owes, and then owes one itself, which the next present or the next wait
// gives. A long pass thus shows its columns as often as it presents, a
// present's worth later, and the present before a wait costs no turn of its
// own.
bool backendPresentTarget(int width, int height, RECT changed, PresentTarget* target)
{
    stage.startMs = emscripten_get_now();
    if (stage.turnOwed)
        webGiveTurn();
    stage.turnedMs = emscripten_get_now();
    // A canvas that was just resized shows nothing: it gets everything.
    if (webSizeCanvas(width < 0 ? 0 : width, height < 0 ? 0 : height))
        changed = {0, 0, width, height};
    *target = {};
    // An area with nothing to write (a canvas sized to nothing) is still a
    // present, which owes its turn.
    if (!stagedTarget(changed, stage.pixels, CanvasPixels, target))
        target->area = changed;
    return true;
}

void backendPutBand(const RECT& band)
{
    webPutPixels(stage.pixels, band.left, band.top, band.right - band.left,
                 band.bottom - band.top);
}

void backendEndPresent()
{
    stage.turnOwed = true;
    webNotePresent(emscripten_get_now() - stage.turnedMs, stage.turnedMs - stage.startMs);
}

// The canvas has the client area's size already; the stage is static.
void backendGiveBack(int, int) {}
