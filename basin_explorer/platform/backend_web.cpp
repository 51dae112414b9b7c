// The web backend: the layer's window as a canvas on a page, in a program
// built with emscripten. The canvas is the client area; the page around it
// stands in for the desktop, so screen coordinates are page coordinates
// (CSS pixels from the document's top-left corner, scrolling included) and
// the layer's fixed frame lies around the canvas. The canvas starts at the
// size the window asks for and, whenever the browser window is resized,
// takes the whole of its container on the page. Mouse presses on the canvas
// are the clicks.
//
// The program's thread is the page's: where the layer would block waiting
// for an event, the program is unwound (Asyncify) and the browser runs until
// the page reports one. Each present also gives the browser a turn, so that
// the columns drawn so far appear during a long render pass as they do on a
// desktop. Not a renderer: what changed of the layer's pixels is copied to
// the canvas as it is, with nothing drawn but them.
#include "backend.h"

#include <emscripten.h>

#include <cstdint>

namespace {

// Canvas pixels are RGBA bytes: COLORREF's order with an opaque alpha.
constexpr LayerPixelFormat CanvasPixels = {0, 8, 16, 0xFF000000};

struct Stage {
    std::uint32_t pixels[StagePixels];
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
// the events not yet taken, the pointer's page position, and what a test or
// the page reads of the program's state (waiting: blocked for an event;
// waits: how often it has started to wait; waitStartedAt: when it last
// did, in the page's performance.now() milliseconds).
EM_JS(void, webOpen, (const char* title, int width, int height), {
    var canvas = Module.canvas || document.getElementById('canvas');
    var web = {
        canvas: canvas,
        context: canvas.getContext('2d', {alpha: false}),
        image: null,
        events: [],
        wake: null,
        cursorX: 0,
        cursorY: 0,
        waiting: false,
        waits: 0,
        waitStartedAt: 0,
    };
    Module.basinWeb = web;
    document.title = UTF8ToString(title);
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';

    // Event kinds and buttons as backend.h numbers them.
    var ButtonDown = 1;
    var ButtonUp = 2;
    var PointerMoved = 3;
    var Resized = 6;
    var buttons = {0: 0, 1: 1, 2: 2};

    web.queue = function(fields) {
        web.events.push(fields);
        if (web.wake) {
            var wake = web.wake;
            web.wake = null;
            // In a task of its own, not inside the page's event handler.
            setTimeout(wake, 0);
        }
    };
    function onPage(event) {
        web.cursorX = Math.round(event.pageX);
        web.cursorY = Math.round(event.pageY);
    }
    function clientPoint(event) {
        var box = canvas.getBoundingClientRect();
        return [Math.floor(event.clientX - box.left), Math.floor(event.clientY - box.top)];
    }
    function onButton(kind) {
        return function(event) {
            onPage(event);
            if (!(event.button in buttons))
                return;
            event.preventDefault();
            var point = clientPoint(event);
            web.queue([kind, buttons[event.button], point[0], point[1], 0, 0]);
        };
    }
    document.addEventListener('mousemove', onPage, true);
    canvas.addEventListener('mousedown', onButton(ButtonDown));
    canvas.addEventListener('mouseup', onButton(ButtonUp));
    canvas.addEventListener('mousemove', function(event) {
        var point = clientPoint(event);
        web.queue([PointerMoved, 0, point[0], point[1], 0, 0]);
    });
    canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    // The container is the area the page gives the program: the canvas
    // fills it once the browser window changes size.
    window.addEventListener('resize', function() {
        var area = canvas.parentElement;
        web.queue([Resized, 0, 0, 0, Math.max(0, area.clientWidth), Math.max(0, area.clientHeight)]);
    });
});

EM_JS(void, webShow, (int shown), {
    Module.basinWeb.canvas.style.visibility = shown ? 'visible' : 'hidden';
});

// The canvas's box in page coordinates, into rect (left, top, right, bottom).
// The canvas keeps the size of the pixels last presented, so this is the
// picture that a click meets, whatever resize waits in the queue.
EM_JS(void, webCanvasBox, (LONG* rect), {
    var box = Module.basinWeb.canvas.getBoundingClientRect();
    var left = Math.round(box.left + window.scrollX);
    var top = Math.round(box.top + window.scrollY);
    HEAP32[rect >> 2] = left;
    HEAP32[(rect >> 2) + 1] = top;
    HEAP32[(rect >> 2) + 2] = left + Math.round(box.width);
    HEAP32[(rect >> 2) + 3] = top + Math.round(box.height);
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
EM_ASYNC_JS(void, webWaitForEvent, (), {
    var web = Module.basinWeb;
    if (web.events.length > 0)
        return;
    web.waiting = true;
    web.waits++;
    web.waitStartedAt = performance.now();
    await new Promise(function(resolve) { web.wake = resolve; });
    web.waiting = false;
});

// The canvas takes the client area's size; resizing it clears it. True when
// it had another size.
EM_JS(bool, webSizeCanvas, (int width, int height), {
    var canvas = Module.basinWeb.canvas;
    if (canvas.width == width && canvas.height == height)
        return false;
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    return true;
});

// Rows of RGBA bytes, width x height of them, onto the canvas at (left, top).
EM_JS(void, webPutPixels, (const void* rgba, int left, int top, int width, int height), {
    var web = Module.basinWeb;
    if (!web.image || web.image.width != width || web.image.height != height)
        web.image = web.context.createImageData(width, height);
    web.image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    web.context.putImageData(web.image, left, top);
});

namespace {

void putBand(void*, const RECT& band, std::uint32_t* rows)
{
    webPutPixels(rows, band.left, band.top, band.right - band.left, band.bottom - band.top);
}

} // namespace

const char* backendOpenWindow(const char*, const char* title, bool, int, int, int* clientWidth,
                              int* clientHeight)
{
    webOpen(title, *clientWidth, *clientHeight);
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

bool backendNextEvent(BackendEvent* event, bool wait)
{
    int fields[FieldCount] = {};
    if (!webTakeEvent(fields)) {
        if (!wait)
            return false;
        webWaitForEvent();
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

void backendPresent(int width, int height, RECT changed)
{
    // A canvas that was just resized shows nothing: it gets everything.
    if (webSizeCanvas(width < 0 ? 0 : width, height < 0 ? 0 : height))
        changed = {0, 0, width, height};
    layerPutThroughStage(changed, stage.pixels, CanvasPixels, putBand, nullptr);
    // A turn for the browser, which shows the canvas only between tasks.
    emscripten_sleep(0);
}
