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

// The page's side, kept in Module.basinWeb: the canvas and its 2D context,
// the events not yet taken, the pointer's position in screen coordinates,
// the client size last reported, and what a test or a benchmark reads of the
// program's state (waiting: blocked for an event; waits: how often it has
// started to wait; waitStartedAt: when it last did, in the page's
// performance.now() milliseconds; presses: the button presses queued, left,
// middle and right; times: milliseconds spent in presents and in the turns
// they give the browser, and from an event's queueing to the program's
// waking).
EM_JS(void, webOpen, (const char* title, int width, int height), {
    var canvas = Module.canvas || document.getElementById('canvas');
    var web = {
        canvas: canvas,
        context: canvas.getContext('2d', {alpha: false}),
        rows: null,
        events: [],
        wake: null,
        wokenAfter: 0,
        cursorX: 0,
        cursorY: 0,
        clientWidth: 0,
        clientHeight: 0,
        waiting: false,
        waits: 0,
        waitStartedAt: 0,
        presses: [0, 0, 0],
        times: {presents: 0, presentMs: 0, turnMs: 0, wakeMs: 0},
    };
    Module.basinWeb = web;
    document.title = UTF8ToString(title);

    // Event kinds and buttons as backend.h numbers them.
    var ButtonDown = 1;
    var ButtonUp = 2;
    var PointerMoved = 3;
    var Resized = 6;
    var Left = 0;
    var Right = 2;
    // Pointer Events' button numbers to ours, and the bit of each in
    // PointerEvent.buttons.
    var buttons = {0: 0, 1: 1, 2: 2};
    var buttonBits = {0: 1, 1: 4, 2: 2};
    // A touch is a press held still for this long, or a tap; a finger that
    // moves further than TouchSlop CSS pixels is neither.
    var LongPressMs = 500;
    var TouchSlop = 10;

    // The program wakes once the page's handler of the event has returned,
    // in a microtask of the same task: a task of its own would wait behind
    // the browser's other work, several milliseconds after a click.
    function wakeProgram() {
        var wake = web.wake;
        web.wake = null;
        if (wake)
            wake();
    }
    web.queue = function(fields) {
        web.events.push(fields);
        if (web.wake && !web.wokenAfter) {
            web.wokenAfter = performance.now();
            Promise.resolve().then(wakeProgram);
        }
    };

    web.ratio = function() { return window.devicePixelRatio || 1; };
    // The canvas's size in device pixels: the window's size asked for, in
    // CSS pixels, until the browser window is first resized, then its whole
    // container. Its CSS size is then set to that many device pixels, so that
    // the browser shows its pixels one to one, without scaling them. The
    // browser lays the page out in 1/64 of a CSS pixel, and shows a canvas
    // whose size falls between two such steps a pixel short or stretched:
    // the size in device pixels is the largest, up to the one asked for,
    // whose CSS size is a whole number of steps (at ratio 1.5 a multiple of
    // 3 pixels; at ratios 1 and 2 any).
    var asked = {width: width, height: height};
    var fill = false;
    web.deviceWidth = 0;
    web.deviceHeight = 0;
    function exactSize(pixels, ratio) {
        for (var d = pixels; d > 0 && d > pixels - 64; --d) {
            var steps = d / ratio * 64;
            if (Math.abs(steps - Math.round(steps)) < 1e-6)
                return d;
        }
        return Math.max(0, pixels);
    }
    function layOut() {
        var ratio = web.ratio();
        var w;
        var h;
        if (fill) {
            var area = canvas.parentElement.getBoundingClientRect();
            // What fits: a hair more than the product, as floating point may
            // round it, does not count as one more pixel.
            w = Math.floor(area.width * ratio + 1e-6);
            h = Math.floor(area.height * ratio + 1e-6);
        } else {
            w = Math.round(asked.width * ratio);
            h = Math.round(asked.height * ratio);
        }
        w = exactSize(w, ratio);
        h = exactSize(h, ratio);
        if (w != web.deviceWidth || h != web.deviceHeight || ratio != web.laidOutAt) {
            canvas.style.width = w / ratio + 'px';
            canvas.style.height = h / ratio + 'px';
            web.deviceWidth = w;
            web.deviceHeight = h;
            web.laidOutAt = ratio;
        }
    }
    // The canvas's box: left and top in screen coordinates, the page's device
    // pixels, and its size in device pixels.
    web.box = function() {
        var r = canvas.getBoundingClientRect();
        var ratio = web.ratio();
        return {
            left: Math.round((r.left + window.scrollX) * ratio),
            top: Math.round((r.top + window.scrollY) * ratio),
            width: web.deviceWidth,
            height: web.deviceHeight,
        };
    };
    // A pointer's page position in screen coordinates: the device pixel
    // under it.
    function screenPoint(event) {
        var ratio = web.ratio();
        return [Math.floor(event.pageX * ratio), Math.floor(event.pageY * ratio)];
    }
    function follow(point) {
        web.cursorX = point[0];
        web.cursorY = point[1];
    }
    function queuePointer(kind, button, point) {
        var box = web.box();
        web.queue([kind, button, point[0] - box.left, point[1] - box.top, 0, 0]);
    }
    function click(button, point) {
        follow(point);
        web.presses[button]++;
        queuePointer(ButtonDown, button, point);
        queuePointer(ButtonUp, button, point);
    }

    // Mouse and pen: a pointerdown for the first button pressed, a
    // pointermove for a button pressed or released while another is held, a
    // pointerup for the last released; event.button names the one that
    // changed.
    function buttonChange(event) {
        if (!(event.button in buttons))
            return;
        var point = screenPoint(event);
        var button = buttons[event.button];
        if (event.buttons & buttonBits[event.button]) {
            web.presses[button]++;
            queuePointer(ButtonDown, button, point);
        } else {
            queuePointer(ButtonUp, button, point);
        }
    }

    // Touch: one gesture from the first finger down to the last one up.
    var gesture = null;
    function endGesture() {
        if (gesture && gesture.timer)
            clearTimeout(gesture.timer);
        gesture = null;
    }
    function touchDown(event) {
        var point = screenPoint(event);
        if (!gesture) {
            gesture = {fingers: {}, down: 0, most: 0, stray: false, clicked: false, timer: 0};
            gesture.timer = setTimeout(function() {
                gesture.timer = 0;
                if (gesture.most == 1 && !gesture.stray) {
                    gesture.clicked = true;
                    click(Right, screenPoint(gesture.last));
                }
            }, LongPressMs);
        } else if (gesture.timer) {
            clearTimeout(gesture.timer);
            gesture.timer = 0;
        }
        gesture.fingers[event.pointerId] = {x: event.pageX, y: event.pageY, up: null};
        gesture.down++;
        gesture.most = Math.max(gesture.most, gesture.down);
        gesture.last = {pageX: event.pageX, pageY: event.pageY};
        follow(point);
    }
    function touchMove(event) {
        var finger = gesture && gesture.fingers[event.pointerId];
        if (!finger)
            return;
        if (Math.hypot(event.pageX - finger.x, event.pageY - finger.y) > TouchSlop)
            gesture.stray = true;
        gesture.last = {pageX: event.pageX, pageY: event.pageY};
        follow(screenPoint(event));
    }
    function touchUp(event) {
        var finger = gesture && gesture.fingers[event.pointerId];
        if (!finger || finger.up)
            return;
        touchMove(event);
        finger.up = {pageX: event.pageX, pageY: event.pageY};
        if (--gesture.down > 0)
            return;
        if (!gesture.clicked && !gesture.stray) {
            var ups = Object.keys(gesture.fingers).map(function(id) { return gesture.fingers[id].up; });
            if (gesture.most == 1) {
                click(Left, screenPoint(ups[0]));
            } else if (gesture.most == 2) {
                // About the point between the two fingers.
                click(Right, screenPoint({pageX: (ups[0].pageX + ups[1].pageX) / 2,
                                          pageY: (ups[0].pageY + ups[1].pageY) / 2}));
            }
        }
        endGesture();
    }

    canvas.style.touchAction = 'none';
    canvas.addEventListener('pointerdown', function(event) {
        event.preventDefault();
        if (event.pointerType == 'touch') {
            touchDown(event);
            return;
        }
        follow(screenPoint(event));
        canvas.setPointerCapture(event.pointerId);
        buttonChange(event);
    });
    canvas.addEventListener('pointermove', function(event) {
        if (event.pointerType == 'touch') {
            touchMove(event);
            return;
        }
        var point = screenPoint(event);
        follow(point);
        if (event.button >= 0)
            buttonChange(event);
        queuePointer(PointerMoved, 0, point);
    });
    canvas.addEventListener('pointerup', function(event) {
        if (event.pointerType == 'touch')
            touchUp(event);
        else
            buttonChange(event);
    });
    canvas.addEventListener('pointercancel', function(event) {
        // The browser took the pointer: no click of a gesture it was part of.
        if (event.pointerType == 'touch' && gesture && gesture.fingers[event.pointerId])
            endGesture();
    });
    canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    // The pointer over the rest of the page, for GetCursorPos.
    document.addEventListener('pointermove', function(event) {
        if (event.pointerType != 'touch')
            follow(screenPoint(event));
    }, true);

    // The client size follows the canvas's size in device pixels: at a new
    // size of the browser window or of the canvas's container, and at a new
    // ratio.
    function followSize() {
        layOut();
        if (web.deviceWidth == web.clientWidth && web.deviceHeight == web.clientHeight)
            return;
        web.clientWidth = web.deviceWidth;
        web.clientHeight = web.deviceHeight;
        web.queue([Resized, 0, 0, 0, web.clientWidth, web.clientHeight]);
    }
    if (typeof ResizeObserver != 'undefined')
        new ResizeObserver(followSize).observe(canvas.parentElement);
    function watchRatio() {
        window.matchMedia('(resolution: ' + web.ratio() + 'dppx)').addEventListener('change', function() {
            followSize();
            watchRatio();
        }, {once: true});
    }
    watchRatio();
    // Some browsers report a new ratio by no event at all (headless
    // chromium's emulated one among them): a look twice a second finds it.
    setInterval(function() {
        if (web.ratio() != web.laidOutAt)
            followSize();
    }, 500);
    window.addEventListener('resize', function() {
        fill = true;
        followSize();
    });
    layOut();
    web.clientWidth = web.deviceWidth;
    web.clientHeight = web.deviceHeight;
});

EM_JS(int, webClientWidth, (), { return Module.basinWeb.clientWidth; });
EM_JS(int, webClientHeight, (), { return Module.basinWeb.clientHeight; });

EM_JS(void, webShow, (int shown), {
    Module.basinWeb.canvas.style.visibility = shown ? 'visible' : 'hidden';
});

// The canvas's box in screen coordinates, into rect (left, top, right,
// bottom): exactly the client area, whatever the ratio.
EM_JS(void, webCanvasBox, (LONG* rect), {
    var box = Module.basinWeb.box();
    HEAP32[rect >> 2] = box.left;
    HEAP32[(rect >> 2) + 1] = box.top;
    HEAP32[(rect >> 2) + 2] = box.left + box.width;
    HEAP32[(rect >> 2) + 3] = box.top + box.height;
});

EM_JS(int, webCursorX, (), { return Module.basinWeb.cursorX; });
EM_JS(int, webCursorY, (), { return Module.basinWeb.cursorY; });

// Copies the oldest event into fields and takes it; 0 when none waits.
EM_JS(int, webTakeEvent, (int* fields), {
    var web = Module.basinWeb;
    if (!web || web.events.length == 0)
        return 0;
    var event = web.events.shift();
    for (var k = 0; k < event.length; ++k)
        HEAP32[(fields >> 2) + k] = event[k];
    return 1;
});

// Returns once the page has queued an event; meanwhile the browser runs.
// False when one was there already, and the browser has not run.
EM_ASYNC_JS(bool, webWaitForEvent, (), {
    var web = Module.basinWeb;
    if (web.events.length > 0)
        return false;
    web.waiting = true;
    web.waits++;
    web.waitStartedAt = performance.now();
    await new Promise(function(resolve) { web.wake = resolve; });
    web.times.wakeMs += performance.now() - web.wokenAfter;
    web.wokenAfter = 0;
    web.waiting = false;
    return true;
});

// A turn for the browser, which shows the canvas only between tasks: a
// message to the page itself comes back as soon as the browser has done what
// waits (a timer of 0 ms would wait 4 ms once nested).
EM_ASYNC_JS(void, webGiveTurn, (), {
    var web = Module.basinWeb;
    if (!web.turnChannel) {
        web.turnChannel = new MessageChannel();
        web.turnChannel.port1.onmessage = function() {
            var resume = web.resume;
            web.resume = null;
            resume();
        };
    }
    await new Promise(function(resolve) {
        web.resume = resolve;
        web.turnChannel.port2.postMessage(0);
    });
});

EM_JS(void, webNotePresent, (double presentMs, double turnMs), {
    var times = Module.basinWeb.times;
    times.presents++;
    times.presentMs += presentMs;
    times.turnMs += turnMs;
});

// The canvas takes the client area's size; resizing it clears it. True when
// it had another size.
EM_JS(bool, webSizeCanvas, (int width, int height), {
    var canvas = Module.basinWeb.canvas;
    if (canvas.width == width && canvas.height == height)
        return false;
    canvas.width = width;
    canvas.height = height;
    return true;
});

// Rows of RGBA bytes, width x height of them, onto the canvas at (left, top).
// An image over the module's memory needs no copy; memory shared with worker
// threads cannot back one, and is copied into memory of the page's own,
// kept from one present to the next.
EM_JS(void, webPutPixels, (const void* rgba, int left, int top, int width, int height), {
    var web = Module.basinWeb;
    var bytes = width * height * 4;
    var rows;
    if (typeof SharedArrayBuffer == 'undefined' || !(HEAPU8.buffer instanceof SharedArrayBuffer)) {
        rows = new Uint8ClampedArray(HEAPU8.buffer, rgba, bytes);
    } else {
        if (!web.rows || web.rows.byteLength < bytes)
            web.rows = new ArrayBuffer(bytes);
        rows = new Uint8ClampedArray(web.rows, 0, bytes);
        rows.set(HEAPU8.subarray(rgba, rgba + bytes));
    }
    web.context.putImageData(new ImageData(rows, width, height), left, top);
});

const char* backendOpenWindow(const char*, const char* title, bool, int, int, int* clientWidth,
                              int* clientHeight)
{
    webOpen(title, *clientWidth, *clientHeight);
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
    const int areaWidth = changed.right - changed.left;
    *target = {};
    target->area = changed;
    target->rows = stage.pixels;
    target->pitch = areaWidth * 4;
    target->format = CanvasPixels;
    target->bandRows = areaWidth > 0 ? StagePixels / areaWidth : 0;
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
