// basin_explorer's page as the browser tests see it: the canvas's state,
// the wait for the program to settle, and the check of the canvas against
// the render pass's picture computed natively by expected_picture.
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const web = require('../../../tools/testing/browser/browser.js');

let expectedPictureTool = null;

// The path of expected_picture, given to each test on its command line.
function useExpectedPictureTool(tool) {
  expectedPictureTool = tool;
}

// The canvas as the browser lays it out (its CSS box and its backing
// store), the page's scroll and zoom, and the program's state: blocked
// waiting for input with nothing left in its queue, how often it has
// started to wait, the button presses the page has queued.
async function canvasState(page) {
  return page.evaluate(() => {
    const basin = window.Module && Module.basinWeb;
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const ratio = devicePixelRatio;
    return {
      css: {left: box.left + scrollX, top: box.top + scrollY, width: box.width, height: box.height},
      ratio,
      backing: [canvas.width, canvas.height],
      scroll: [scrollX, scrollY, visualViewport.scale, visualViewport.offsetLeft, visualViewport.offsetTop],
      waits: basin ? basin.waits : 0,
      idle: !!basin && basin.waiting && basin.events.length === 0,
      presses: basin ? [...basin.presses] : null,
      build: window.Module && Module.build,
    };
  });
}

// The canvas's box in screen coordinates: its CSS box times the ratio. The
// page puts its corner at a whole device pixel; the product, in floating
// point, may be a hair off it.
function clientBox(state) {
  const left = Math.round(state.css.left * state.ratio);
  const top = Math.round(state.css.top * state.ratio);
  return {left, top, width: state.backing[0], height: state.backing[1]};
}

// Returns once the program has handled everything queued so far and waits
// again, later than after `waits` earlier waits, and the header names the
// threaded build's workers: a header that grows may move the canvas down.
// The check runs in the page, also in a new document before its script has
// made Module: it must not throw there, since the page takes an exception
// or a rejection before its first picture for its build's failure.
async function settled(page, waits) {
  await page.waitForFunction((n) => {
    const basin = window.Module && Module.basinWeb;
    if (!basin)
      return false;
    const build = document.getElementById('build');
    const named = Module.build !== 'threads' || (build && build.textContent.includes('worker'));
    return named && basin.waiting && basin.events.length === 0 && basin.waits > n;
  }, {timeout: 60000, polling: 20}, waits);
  return canvasState(page);
}

function expectedPicture(width, height, clicks) {
  const args = [String(width), String(height)];
  for (const click of clicks)
    args.push(click.zoom, ...[click.left, click.right, click.top, click.bottom, click.x, click.y].map(String));
  return childProcess.execFileSync(expectedPictureTool, args, {maxBuffer: 1 << 28});
}

// The canvas's backing store is its CSS size times the ratio, and the
// screen shows it one to one (read from the whole viewport's shot): in the canvas's box in device pixels, the
// render pass's picture at that size, pixel for pixel.
async function expectCanvas(page, state, clicks, caption) {
  const box = clientBox(state);
  for (const [k, side] of [[0, 'width'], [1, 'height']])
    assert.ok(Math.abs(state.backing[k] - state.css[side] * state.ratio) < 1,
              `${caption}: ${state.backing[k]} device pixels of ${side} for ${state.css[side]} CSS pixels at ${state.ratio}`);
  // What the program drew before it waited shows once the browser has
  // painted a frame after it: Firefox may take a shot before that.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const picture = await web.viewportDevicePixels(page, box);
  assert.deepEqual([picture.width, picture.height], state.backing, `${caption}: the shot's size`);
  const difference = web.firstDifference(picture.rgba, expectedPicture(box.width, box.height, clicks), box.width);
  assert.equal(difference, null, `${caption}: ${difference}`);
}

// The page's documents from now on, as puppeteer's engines report them
// (WebKit's driver reports none). A page that loaded itself again takes the
// mark of it out of its address: an event with the address without the
// mark right after one with it is that change, in the same document.
function countLoads(page) {
  const counted = {loads: 0};
  let marked = false;
  if (page.on) {
    page.on('framenavigated', (frame) => {
      if (frame !== page.mainFrame())
        return;
      const mark = frame.url().includes('loaded-again=');
      if (!(marked && !mark))
        ++counted.loads;
      marked = mark;
    });
  }
  return counted;
}

module.exports = {useExpectedPictureTool, canvasState, clientBox, settled, expectedPicture, expectCanvas, countLoads};
