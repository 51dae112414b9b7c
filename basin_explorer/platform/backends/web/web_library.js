// The web backend's side in the page (backends/web/web.cpp calls it), linked
// with --js-library: the canvas and its 2D context, the Pointer Events that
// become the program's events, the canvas's size in device pixels, the
// waits and turns that give the browser the thread (Asyncify), and the copy
// of rows of pixels onto the canvas. Its state is kept in Module.basinWeb,
// which the tests and the benchmark read as well. Nothing here knows the
// layer: the event numbers come from the backend with webOpen, and each
// event is queued as an array of WebEventField's fields, in that order.
mergeInto(LibraryManager.library, {
  webOpen: function(title, width, height, numbers) {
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

    // Event kinds and buttons as backend.h numbers them, handed over by the
    // backend in this order, so that the page holds no copy of them.
    var ButtonDown = HEAP32[numbers >> 2];
    var ButtonUp = HEAP32[(numbers >> 2) + 1];
    var PointerMoved = HEAP32[(numbers >> 2) + 2];
    var Resized = HEAP32[(numbers >> 2) + 3];
    var Left = HEAP32[(numbers >> 2) + 4];
    var Right = HEAP32[(numbers >> 2) + 5];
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
    // The canvas's place and size, so that the browser shows its pixels one
    // to one. The browser lays the page out in steps of 1/64 of a CSS
    // pixel, but puts the canvas's layer at a whole CSS pixel, gives it a
    // whole number of them and scales what it shows by the ratio. The ratio
    // is held in single precision, while the zoom levels and screens stand
    // for fractions of small numbers, p/q (110 % is 11/10, 175 % on a
    // screen of 1.25 is 35/16): the canvas's corner is a whole CSS pixel
    // that is a whole device pixel, a multiple of q, and its size in device
    // pixels a multiple of p, q/p times as many CSS pixels. Its size is the
    // largest such up to the window's size asked for, in CSS pixels, until
    // the browser window is first resized, then up to what its container
    // holds right of and below the corner. A ratio that is no such fraction
    // gets the nearest whole pixels.
    var asked = {width: width, height: height};
    var fill = false;
    web.deviceWidth = 0;
    web.deviceHeight = 0;
    function ratioFraction(ratio) {
        for (var q = 1; q <= 64; ++q) {
            var p = Math.round(ratio * q);
            if (p > 0 && Math.abs(ratio * q - p) <= ratio * q * 1e-6)
                return {p: p, q: q};
        }
        return null;
    }
    // The first whole CSS pixel from `from` on (the container's edge, in
    // CSS pixels) that is a whole device pixel.
    function cornerFrom(from, ratio, fraction) {
        var x = Math.ceil(from - 1e-6);
        if (fraction)
            return Math.ceil(x / fraction.q) * fraction.q;
        for (var k = 0; k < 64; ++k) {
            if (Math.abs(x * ratio - Math.round(x * ratio)) < 1e-3)
                return x;
            ++x;
        }
        return Math.ceil(from - 1e-6);
    }
    // At most `pixels` device pixels, and their CSS size.
    function exactSize(pixels, ratio, fraction) {
        if (pixels <= 0)
            return {device: 0, css: 0};
        if (!fraction)
            return {device: pixels, css: pixels / ratio};
        var device = Math.floor(pixels / fraction.p) * fraction.p;
        return {device: device, css: device / fraction.p * fraction.q};
    }
    function layOut() {
        var ratio = web.ratio();
        var fraction = ratioFraction(ratio);
        var area = canvas.parentElement.getBoundingClientRect();
        var left = cornerFrom(area.left + window.scrollX, ratio, fraction);
        var top = cornerFrom(area.top + window.scrollY, ratio, fraction);
        var offsetLeft = left - (area.left + window.scrollX);
        var offsetTop = top - (area.top + window.scrollY);
        var w;
        var h;
        if (fill) {
            // What fits: a hair more than the product, as floating point may
            // round it, does not count as one more pixel.
            w = Math.floor((area.width - offsetLeft) * ratio + 1e-6);
            h = Math.floor((area.height - offsetTop) * ratio + 1e-6);
        } else {
            w = Math.round(asked.width * ratio);
            h = Math.round(asked.height * ratio);
        }
        var across = exactSize(w, ratio, fraction);
        var down = exactSize(h, ratio, fraction);
        canvas.style.left = offsetLeft + 'px';
        canvas.style.top = offsetTop + 'px';
        if (across.device != web.deviceWidth || down.device != web.deviceHeight || ratio != web.laidOutAt) {
            canvas.style.width = across.css + 'px';
            canvas.style.height = down.css + 'px';
            web.deviceWidth = across.device;
            web.deviceHeight = down.device;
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
    // WebKit shows a page brought back from its back-forward cache with a
    // black canvas, though the canvas still holds its pixels: they are put
    // back as they are, so that it shows them again.
    window.addEventListener('pageshow', function(event) {
        if (!event.persisted || canvas.width == 0 || canvas.height == 0)
            return;
        web.context.putImageData(web.context.getImageData(0, 0, canvas.width, canvas.height), 0, 0);
    });
    layOut();
    web.clientWidth = web.deviceWidth;
    web.clientHeight = web.deviceHeight;
  },

  webClientWidth: function() { return Module.basinWeb.clientWidth; },

  webClientHeight: function() { return Module.basinWeb.clientHeight; },

  webShow: function(shown) {    Module.basinWeb.canvas.style.visibility = shown ? 'visible' : 'hidden';},

  webCanvasBox: function(rect) {
    var box = Module.basinWeb.box();
    HEAP32[rect >> 2] = box.left;
    HEAP32[(rect >> 2) + 1] = box.top;
    HEAP32[(rect >> 2) + 2] = box.left + box.width;
    HEAP32[(rect >> 2) + 3] = box.top + box.height;
  },

  webCursorX: function() { return Module.basinWeb.cursorX; },

  webCursorY: function() { return Module.basinWeb.cursorY; },

  webTakeEvent: function(fields) {
    var web = Module.basinWeb;
    if (!web || web.events.length == 0)
        return 0;
    var event = web.events.shift();
    for (var k = 0; k < event.length; ++k)
        HEAP32[(fields >> 2) + k] = event[k];
    return 1;
  },

  webWaitForEvent__deps: ['$Asyncify'],
  webWaitForEvent: function() {
    return Asyncify.handleAsync(async function() {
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
  },

  webGiveTurn__deps: ['$Asyncify'],
  webGiveTurn: function() {
    return Asyncify.handleAsync(async function() {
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
  },

  webNotePresent: function(presentMs, turnMs) {
    var times = Module.basinWeb.times;
    times.presents++;
    times.presentMs += presentMs;
    times.turnMs += turnMs;
  },

  webSizeCanvas: function(width, height) {
    var canvas = Module.basinWeb.canvas;
    if (canvas.width == width && canvas.height == height)
        return false;
    canvas.width = width;
    canvas.height = height;
    return true;
  },

  webPutPixels: function(rgba, left, top, width, height) {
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
  },
});
