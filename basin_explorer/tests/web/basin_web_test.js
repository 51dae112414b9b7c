// basin_explorer in a real browser: chromium, Firefox or WebKit
// (BROWSER_ENGINE) shows the page, the test clicks and touches the canvas,
// resizes the viewport and changes its devicePixelRatio as a user would, and every picture on the screen must be,
// pixel for pixel, the render pass's picture of the view that those clicks
// make, computed natively by expected_picture at the canvas's size in device
// pixels. Screen coordinates are the page's device pixels and the canvas is
// the client area, so a click's estimated client rectangle is the canvas's
// box in device pixels. Every build of the page (threads, SIMD, plain) must
// show the same pictures. Each test names the engines whose drivers can
// give what it needs (docs/testing.md).
//
// BROWSER_ENGINE=ENGINE node basin_web_test.js EXPECTED_PICTURE_TOOL
'use strict';
const assert = require('node:assert/strict');
const {describe, test} = require('node:test');
const web = require('../../../tools/testing/browser/browser.js');
const {useExpectedPictureTool, canvasState, clientBox, settled, expectedPicture, expectCanvas, countLoads} =
    require('./basin_page.js');

web.requireBrowser(['basin_explorer.html', 'basin_explorer.js']);
useExpectedPictureTool(process.argv[2]);

const engine = web.engine;
const inEngines = (engines) => engines.includes(engine.name);
const {AllEngines, only} = web;
const RatioEngines = AllEngines.filter((name) => web.Engines[name].ratios);

// A CSS point of the page at the middle of the canvas's device pixel (x, y);
// in an engine that gives pointer positions in whole CSS pixels, the
// nearest whole one, and the device pixel that it falls in.
function cssPoint(state, x, y) {
  const box = clientBox(state);
  const point = {x: (box.left + x + 0.5) / state.ratio, y: (box.top + y + 0.5) / state.ratio, pixel: [x, y]};
  if (!engine.wholeCssPointer)
    return point;
  const whole = {x: Math.round(point.x), y: Math.round(point.y)};
  return {...whole, pixel: [Math.floor(whole.x * state.ratio) - box.left, Math.floor(whole.y * state.ratio) - box.top]};
}

// The click as the window procedure sees it, zooming about the canvas's
// device pixel (x, y): the canvas's box is the estimated rectangle.
function clickAt(state, zoom, x, y) {
  const box = clientBox(state);
  return {
    zoom, left: box.left, right: box.left + box.width, top: box.top, bottom: box.top + box.height,
    x: box.left + x, y: box.top + y,
  };
}

// A press and release of one mouse button at a device pixel of the canvas.
async function clickCanvas(page, state, button, x, y) {
  const point = cssPoint(state, x, y);
  await page.mouse.move(point.x, point.y);
  await page.mouse.click(point.x, point.y, {button});
  return clickAt(state, button === 'left' ? 'in' : 'out', ...point.pixel);
}

// Touch points, one a finger, as touch(type, points) with CDP's event types:
// chromium's touch events through CDP, or WebDriver's touch actions
// (Firefox over BiDi), a pointer for each finger, which have no cancel.
async function cdpTouch(page) {
  const cdp = await page.target().createCDPSession();
  return (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, id) => ({x: p.x, y: p.y, id, radiusX: 1, radiusY: 1, force: 1})),
  });
}

function webDriverTouch(page) {
  let fingers = [];
  // Calls made together (a tap's two) act in order.
  let last = Promise.resolve();
  const act = async (type, points) => {
    if (type === 'touchStart') {
      for (const p of points)
        fingers.push(await page.touchscreen.touchStart(p.x, p.y));
    } else if (type === 'touchMove') {
      for (const [k, p] of points.entries())
        await fingers[k].move(p.x, p.y);
    } else if (type === 'touchEnd') {
      for (const finger of fingers)
        await finger.end();
      fingers = [];
    } else {
      throw new Error(`no ${type} in WebDriver's touch actions`);
    }
  };
  return (type, points) => {
    last = last.then(() => act(type, points));
    return last;
  };
}

const shared = web.shareServerAndBrowser();

async function openPage(build, viewport) {
  const page = await shared.browser.browser.newPage();
  const log = web.recordConsole(page);
  await page.setViewport({deviceScaleFactor: 1, ...viewport});
  await page.goto(`${shared.server.url}basin_explorer.html${build ? `?build=${build}` : ''}`);
  try {
    return {page, log, state: await settled(page, 0)};
  } catch (error) {
    throw new Error(`the program never waited for input: ${error.message}\n${log.join('\n')}`);
  }
}

// Runs body(page, state) on a fresh page, with the page's console in the
// message of a failure.
async function onPage(build, viewport, body) {
  const {page, log, state} = await openPage(build, viewport);
  try {
    await body(page, state);
  } catch (error) {
    error.message += `\n${log.join('\n')}`;
    throw error;
  } finally {
    await page.close();
  }
}

describe(`basin_explorer in ${engine.title}`, () => {
  // The page picks the threaded build where it is cross-origin isolated, as
  // tools/serve_web.js makes it, and the engine offers SharedArrayBuffer;
  // WebKit's GTK port does not, unless told to: there the page runs SIMD,
  // asked for threads or not. The header names the build; the threaded
  // one's pool has a worker for each core but the page's own.
  const best = web.bestBuild;
  const headers = {
    threads: (cores) => (cores === 2 ? 'threads, 1 worker' : `threads, ${cores - 1} workers`),
    simd: () => 'SIMD',
    plain: () => 'plain',
  };
  const builds = [
    {name: 'the page\'s choice', query: '', build: best},
    {name: 'the threads asked for', query: 'threads', build: best},
    {name: 'SIMD on the page\'s thread', query: 'simd', build: 'simd'},
    {name: 'the plain kernel', query: 'plain', build: 'plain'},
  ];
  for (const b of builds) {
    test(`${b.name}: start-up, left click, right click and resize show the render pass's pictures`, async () => {
      await onPage(b.query, {width: 800, height: 600}, async (page, start) => {
        assert.equal(start.build, b.build);
        assert.deepEqual(start.backing, [292, 275], 'the client area of a 300 x 300 window');
        assert.equal(await page.title(), 'Orbelin1');
        const named = `basin_explorer (${headers[b.build](await page.evaluate(() => navigator.hardwareConcurrency))}):`;
        await page.waitForFunction((text) => document.querySelector('header').textContent.includes(text),
                                   {timeout: 10000}, named)
            .catch(async () => assert.fail(`the header "${await page.$eval('header', (e) => e.textContent)}" ` +
                                           `does not name the build: "${named}"`));
        await expectCanvas(page, start, [], 'start-up');

        const clicks = [];
        clicks.push(await clickCanvas(page, start, 'left', 200, 60));
        const afterLeft = await settled(page, start.waits);
        await expectCanvas(page, afterLeft, clicks, 'after a left click');

        clicks.push(await clickCanvas(page, afterLeft, 'right', 17, 250));
        const afterRight = await settled(page, afterLeft.waits);
        await expectCanvas(page, afterRight, clicks, 'after a right click');

        // The canvas takes its container: the viewport less the header
        // above and the margins around it.
        await page.setViewport({width: 523, height: 411, deviceScaleFactor: 1});
        const resized = await settled(page, afterRight.waits);
        const area = await page.$eval('#client-area', (e) => {
          const r = e.getBoundingClientRect();
          return {left: r.left, top: r.top, width: r.width, height: r.height};
        });
        assert.deepEqual(resized.css, area, 'the canvas fills its container');
        assert.deepEqual([area.left, area.left + area.width, area.top + area.height], [8, 515, 403]);
        await expectCanvas(page, resized, clicks, 'after a resize');

        // A click on the resized canvas maps with its new box.
        clicks.push(await clickCanvas(page, resized, 'left', 400, 200));
        await expectCanvas(page, await settled(page, resized.waits), clicks, 'after a click at the new size');
      });
    });
  }

  // One sample to a pixel of the screen: the canvas in device pixels at
  // start-up, a click at a chosen device pixel, then the other ratio, as a
  // browser zoom or a move to another screen gives it.
  for (const ratios of [[2, 1.5], [1.5, 2]]) {
    test(`at devicePixelRatio ${ratios[0]} the canvas has a pixel for each device pixel, ` +
         `and ${ratios[1]} redraws it`, only(RatioEngines, 'the driver sets no devicePixelRatio'), async () => {
      await onPage('', {width: 800, height: 600, deviceScaleFactor: ratios[0]}, async (page, start) => {
        assert.equal(start.ratio, ratios[0]);
        assert.equal(start.css.left, 8);
        // The size asked for, or a little less, so that its CSS size is a
        // whole number of the layout's steps.
        for (const [side, size] of [['width', 292], ['height', 275]])
          assert.ok(start.css[side] <= size && start.css[side] > size - 2, `${start.css[side]} CSS pixels of ${side}`);
        await expectCanvas(page, start, [], 'start-up');

        const clicks = [await clickCanvas(page, start, 'left', 401, 77)];
        const clicked = await settled(page, start.waits);
        await expectCanvas(page, clicked, clicks, 'after a left click at a device pixel');

        await page.setViewport({width: 800, height: 600, deviceScaleFactor: ratios[1]});
        const changed = await settled(page, clicked.waits);
        assert.equal(changed.ratio, ratios[1]);
        await expectCanvas(page, changed, clicks, `at the new ratio ${ratios[1]}`);
      });
    });
  }

  // Every zoom level that Chromium offers, on screens of ratio 1, 1.25, 1.5
  // and 2: devicePixelRatio is their product as the browser holds it, in
  // single precision (0.8999999761581421 at 90 %). At each the screen must
  // show the canvas one to one, at start-up and after a click at a device
  // pixel, and after a resize: a backing store of the right size that the
  // browser resamples shows up in the screenshot.
  const zoomFactors = [0.25, 1 / 3, 0.5, 2 / 3, 0.75, 0.8, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4, 5];
  const zooms = [];
  for (const screen of [1, 1.25, 1.5, 2]) {
    for (const factor of zoomFactors) {
      // The screens of higher density at the levels most used on them.
      if (screen === 1 || (factor >= 0.5 && factor <= 2))
        zooms.push({screen, factor, ratio: Math.fround(screen * factor)});
    }
  }
  test(`at every zoom level, on screens of ratio 1 to 2, the screen shows the canvas one to one`,
       only(['chromium'], 'Chromium\'s zoom levels'), async () => {
    const failures = [];
    for (const z of zooms) {
      const caption = `screen ${z.screen}, zoom ${Math.round(z.factor * 100)} % (ratio ${z.ratio})`;
      const viewport = {width: 800, height: 600, deviceScaleFactor: z.ratio};
      try {
        await onPage('', viewport, async (page, start) => {
          assert.equal(start.ratio, z.ratio, `${caption}: devicePixelRatio`);
          await expectCanvas(page, start, [], `${caption}, start-up`);
          const [width, height] = start.backing;
          const clicks = [await clickCanvas(page, start, 'left', Math.floor(width * 0.7), Math.floor(height * 0.3))];
          const clicked = await settled(page, start.waits);
          await expectCanvas(page, clicked, clicks, `${caption}, after a click`);
          // The canvas then fills its container, as much of it as shows
          // one to one.
          await page.setViewport({...viewport, width: 611, height: 457});
          const resized = await settled(page, clicked.waits);
          assert.notDeepEqual(resized.backing, clicked.backing, `${caption}: a new size after the resize`);
          await expectCanvas(page, resized, clicks, `${caption}, after a resize`);
        });
      } catch (error) {
        failures.push(error.message.split('\n')[0]);
      }
    }
    assert.deepEqual(failures, [], `${failures.length} of ${zooms.length} zoom levels`);
  });

  // A phone: touch input, device pixels, the page's own viewport.
  test('touch: a tap or a short press zooms in, a long press and a tap of two fingers zoom out; a drag, ' +
       'a slow one too, a press held after moving and a cancelled touch are no click; ' +
       'the page neither scrolls nor zooms', only(['chromium', 'firefox'], 'WebKitWebDriver has no touch'), async () => {
    await onPage('', {width: 390, height: 700, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                 async (page, start) => {
      const touch = engine.cdp ? await cdpTouch(page) : webDriverTouch(page);
      const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
      const gestures = [
        // A tap's two events go together, so that no busy moment of the
        // machine makes it a long press.
        {name: 'a tap', zoom: 'in', button: 0, at: [300, 100], act: async (p) => {
          await Promise.all([touch('touchStart', [p]), touch('touchEnd', [])]);
        }},
        {name: 'a long press', zoom: 'out', button: 2, at: [120, 400], act: async (p) => {
          await touch('touchStart', [p]);
          await pause(800);
          await touch('touchEnd', []);
        }},
        // Two fingers 40 CSS pixels either side of the point between them.
        {name: 'a tap of two fingers', zoom: 'out', button: 2, at: [500, 300], act: async (p) => {
          const fingers = [{x: p.x - 40, y: p.y - 20}, {x: p.x + 40, y: p.y + 20}];
          await Promise.all([touch('touchStart', fingers), touch('touchEnd', [])]);
        }},
        {name: 'a drag', zoom: null, at: [200, 200], act: async (p) => {
          await touch('touchStart', [p]);
          for (let step = 1; step <= 4; ++step)
            await touch('touchMove', [{x: p.x + 20 * step, y: p.y + 30 * step}]);
          await touch('touchEnd', []);
        }},
        // Each move within the slop, all of them well beyond it: the
        // distance counts from the press.
        {name: 'a slow drag', zoom: null, at: [150, 300], act: async (p) => {
          await touch('touchStart', [p]);
          for (let step = 1; step <= 12; ++step) {
            await pause(60);
            await touch('touchMove', [{x: p.x + 3 * step, y: p.y}]);
          }
          await touch('touchEnd', []);
        }},
        // A finger that has moved beyond the slop and then stays still is
        // no long press either.
        {name: 'a press held after moving away', zoom: null, at: [400, 150], act: async (p) => {
          await touch('touchStart', [p]);
          await touch('touchMove', [{x: p.x + 20, y: p.y + 10}]);
          await pause(800);
          await touch('touchEnd', []);
        }},
        // WebDriver's touch actions have no cancel.
        {name: 'a touch the browser cancels', zoom: null, at: [250, 450], engines: ['chromium'], act: async (p) => {
          await touch('touchStart', [p]);
          await pause(100);
          await touch('touchCancel', []);
        }},
        // Held for less than a long press: a tap.
        {name: 'a press shorter than a long one', zoom: 'in', button: 0, at: [350, 250], act: async (p) => {
          await touch('touchStart', [p]);
          await pause(300);
          await touch('touchEnd', []);
        }},
        {name: 'a second tap', zoom: 'in', button: 0, at: [50, 500], act: async (p) => {
          await Promise.all([touch('touchStart', [p]), touch('touchEnd', [])]);
        }},
      ];
      const clicks = [];
      let state = start;
      assert.equal(state.ratio, 2);
      for (const g of gestures.filter((gesture) => !gesture.engines || inEngines(gesture.engines))) {
        const point = cssPoint(state, ...g.at);
        await g.act(point);
        // A gesture that makes no click leaves nothing to wait for.
        await new Promise((resolve) => setTimeout(resolve, g.zoom ? 0 : 600));
        const next = g.zoom ? await settled(page, state.waits) : await canvasState(page);
        const presses = [...state.presses];
        if (g.zoom) {
          ++presses[g.button];
          clicks.push(clickAt(state, g.zoom, ...point.pixel));
        }
        assert.deepEqual(next.presses, presses, `${g.name}: presses of the left, middle and right button`);
        assert.deepEqual(next.scroll, [0, 0, 1, 0, 0], `${g.name}: the page did not scroll or zoom`);
        await expectCanvas(page, next, clicks, `after ${g.name}`);
        state = next;
      }
    });
  });

  test('a long pass shows its columns on the canvas as they are drawn',
       only(['chromium'], 'the program\'s drawing, the same in every engine'), async () => {
    // The plain kernel at about 1920 x 1080: the best part of a second.
    await onPage('plain', {width: 308, height: 331}, async (page, start) => {
      // On a busy machine the pass may end before the screenshot does; each
      // new try is a new size, so a new pass.
      let picture = null;
      let state = null;
      for (let attempt = 0; attempt < 4 && picture === null; ++attempt) {
        const width = 1920 + attempt;
        await page.setViewport({width: width + 16, height: 1136 + attempt, deviceScaleFactor: 1});
        await page.waitForFunction(w => document.getElementById('canvas').width === w, {polling: 5}, width);
        state = await canvasState(page);
        const shot = await web.devicePixels(page, clientBox(state), 1);
        if (!(await canvasState(page)).idle)
          picture = shot;
      }
      assert.ok(picture !== null, 'every screenshot was taken after the pass had ended');
      const [width, height] = state.backing;
      const expected = expectedPicture(width, height, []);
      let drawn = 0;
      let blackLeft = 0;
      for (let k = 0; k < expected.length; k += 4) {
        const same = web.firstDifference(picture.rgba.subarray(k, k + 4), expected.subarray(k, k + 4), 1) === null;
        const black = picture.rgba[k] === 0 && picture.rgba[k + 1] === 0 && picture.rgba[k + 2] === 0;
        assert.ok(same || black, `pixel (${(k / 4) % width}, ${Math.floor(k / 4 / width)}) is neither its colour nor black`);
        if (!black)
          ++drawn;
        else if (!same)
          ++blackLeft;
      }
      assert.ok(drawn > 0 && blackLeft > 0, `${drawn} pixels drawn, ${blackLeft} still to draw`);
      await expectCanvas(page, await settled(page, start.waits), [], 'after the long pass');
    });
  });

  test('a middle click changes nothing; a button pressed while another is held is a click of its own',
       only(['chromium', 'firefox'], 'pointer input by puppeteer'), async () => {
    await onPage('', {width: 800, height: 600}, async (page, start) => {
      const middle = cssPoint(start, 100, 100);
      await page.mouse.click(middle.x, middle.y, {button: 'middle'});
      await page.mouse.move(middle.x + 50, middle.y - 80);
      const afterMiddle = await settled(page, start.waits);
      assert.deepEqual(afterMiddle.presses, [0, 1, 0]);
      await expectCanvas(page, afterMiddle, [], 'after a middle click');

      // Left held, right pressed and released, left released: two clicks,
      // each about where the pointer is when it is taken.
      const point = cssPoint(start, 150, 40);
      await page.mouse.move(point.x, point.y);
      await page.mouse.down({button: 'left'});
      await page.mouse.down({button: 'right'});
      await page.mouse.up({button: 'right'});
      await page.mouse.up({button: 'left'});
      // The program may have waited between the two presses: done once the
      // right one is queued and everything is handled.
      await page.waitForFunction(() => {
        const basin = Module.basinWeb;
        return basin.presses[2] === 1 && basin.waiting && basin.events.length === 0;
      }, {timeout: 60000, polling: 20});
      const final = await canvasState(page);
      assert.deepEqual(final.presses, [1, 1, 1], 'one press of each button');
      await expectCanvas(page, final, [clickAt(start, 'in', ...point.pixel), clickAt(start, 'out', ...point.pixel)],
                         'after the left and the right click');
    });
  });
  // A browser that lacks what a build needs, or breaks it, as the page
  // finds it: each fault is put in place before the page's own script runs.
  // A build that fails to start gives way to the next within a second,
  // once (the page loads itself again), and where none can run the header
  // says why in one line; it is never a black canvas without a word.
  const faults = [
    {name: 'workers that cannot be made', build: 'simd', loads: 2,
     fault: () => { window.Worker = function () { throw new Error('no workers here'); }; }},
    {name: 'workers that never load', build: 'simd', loads: 2,
     fault: () => {
       window.Worker = function () {};
       window.Worker.prototype = {postMessage() {}, terminate() {}, addEventListener() {}, removeEventListener() {}};
     }},
    {name: 'no SharedArrayBuffer on an isolated page', build: 'simd', loads: 1,
     fault: () => { delete window.SharedArrayBuffer; }},
    {name: 'no WebAssembly', header: 'basin_explorer could not run in this browser: it offers no WebAssembly.', loads: 1,
     fault: () => { delete window.WebAssembly; }},
    {name: 'modules that never instantiate', loads: 3,
     header: 'basin_explorer could not run in this browser: the plain build did not start (aborted: ',
     fault: () => {
       const refuse = () => Promise.reject(new Error('refused'));
       WebAssembly.instantiate = refuse;
       WebAssembly.instantiateStreaming = refuse;
     }},
  ];
  for (const f of faults) {
    test(`with ${f.name}, the page ${f.build ? `runs the ${f.build} build` : 'says why nothing runs'}`,
         only(['chromium', 'firefox'], 'the driver runs no script before the page\'s'), async () => {
      const page = await shared.browser.browser.newPage();
      const log = web.recordConsole(page);
      try {
        await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1});
        const counted = countLoads(page);
        await page.evaluateOnNewDocument(f.fault);
        await page.goto(`${shared.server.url}basin_explorer.html`);
        if (f.build) {
          const state = await settled(page, 0);
          assert.equal(state.build, f.build);
          assert.ok((await page.$eval('header', (e) => e.textContent)).includes(`basin_explorer (${headers[f.build]()}):`),
                    'the header names the build');
          await expectCanvas(page, state, [], 'start-up');
        } else {
          // Polled across the page's reloads: in a new document the header
          // may not be parsed yet, and the check must not throw there.
          await page.waitForFunction((text) => {
            const header = document.querySelector('header');
            return !!header && header.textContent.startsWith(text);
          }, {timeout: 20000}, f.header)
              .catch(async () => assert.fail(`the header says "${await page.$eval('header', (e) => e.textContent)}"`));
        }
        assert.equal(await page.evaluate(() => location.search), '', 'the address as it was asked for');
        assert.equal(counted.loads, f.loads, 'page loads');
      } catch (error) {
        error.message += `\n${log.join('\n')}`;
        throw error;
      } finally {
        await page.close();
      }
    });
  }
});
