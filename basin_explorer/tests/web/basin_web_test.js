// basin_explorer in a real browser: headless chromium shows the page, the
// test clicks the canvas and resizes the viewport as a user would, and every
// picture on the screen must be, pixel for pixel, the render pass's picture
// of the view that those clicks make, computed natively by expected_picture.
// The canvas is the client area, so a click's estimated client rectangle is
// the canvas's box in page coordinates. Every build of the page (threads,
// SIMD, plain) must show the same pictures.
//
// node basin_web_test.js EXPECTED_PICTURE_TOOL
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const {after, before, describe, test} = require('node:test');
const web = require('../../../tools/testing/browser/browser.js');

web.requireBrowser(['basin_explorer.html', 'basin_explorer.js']);
const expectedPictureTool = process.argv[2];

// The page's canvas box and the program's state: blocked waiting for input
// with nothing left in its queue, and how often it has started to wait.
async function canvasState(page) {
  return page.evaluate(() => {
    const basin = window.Module && Module.basinWeb;
    const box = document.getElementById('canvas').getBoundingClientRect();
    return {
      left: box.left + scrollX, top: box.top + scrollY, width: box.width, height: box.height,
      waits: basin ? basin.waits : 0,
      idle: !!basin && basin.waiting && basin.events.length === 0,
      build: window.Module && Module.build,
    };
  });
}

// Returns once the program has handled everything queued so far and waits
// again, later than after `waits` earlier waits.
async function settled(page, waits) {
  await page.waitForFunction((n) => {
    const basin = window.Module && Module.basinWeb;
    return basin && basin.waiting && basin.events.length === 0 && basin.waits > n;
  }, {timeout: 60000, polling: 20}, waits);
  return canvasState(page);
}

function expectedPicture(width, height, clicks) {
  const args = [String(width), String(height)];
  for (const click of clicks)
    args.push(click.zoom, ...[click.left, click.right, click.top, click.bottom, click.x, click.y].map(String));
  return childProcess.execFileSync(expectedPictureTool, args, {maxBuffer: 1 << 28});
}

async function expectCanvas(page, state, clicks, caption) {
  const {picture} = await web.elementPixels(page, '#canvas');
  assert.equal(picture.width, state.width, `${caption}: canvas width`);
  assert.equal(picture.height, state.height, `${caption}: canvas height`);
  const difference = web.firstDifference(picture.rgba, expectedPicture(state.width, state.height, clicks),
                                         state.width);
  assert.equal(difference, null, `${caption}: ${difference}`);
}

// A press and release of one button at a canvas pixel, and the click as the
// window procedure sees it: the canvas box is the estimated rectangle.
async function clickCanvas(page, state, button, x, y) {
  const pageX = state.left + x;
  const pageY = state.top + y;
  await page.mouse.move(pageX, pageY);
  await page.mouse.click(pageX, pageY, {button});
  return {
    zoom: button === 'left' ? 'in' : 'out',
    left: state.left, right: state.left + state.width,
    top: state.top, bottom: state.top + state.height,
    x: pageX, y: pageY,
  };
}

let server;
let browser;

before(async () => {
  server = await web.startServer();
  browser = await web.launchBrowser();
});

after(async () => {
  if (browser)
    await browser.close();
  if (server)
    server.stop();
});

async function openPage(build, viewport) {
  const page = await browser.browser.newPage();
  const log = web.recordConsole(page);
  await page.setViewport({...viewport, deviceScaleFactor: 1});
  await page.goto(`${server.url}basin_explorer.html${build ? `?build=${build}` : ''}`);
  try {
    return {page, log, state: await settled(page, 0)};
  } catch (error) {
    throw new Error(`the program never waited for input: ${error.message}\n${log.join('\n')}`);
  }
}

describe('basin_explorer in the browser', () => {
  // The page picks the threaded build where it is cross-origin isolated, as
  // tools/serve_web.js makes it; the other two are asked for by name.
  const builds = [
    {name: 'the page\'s choice', query: '', build: 'threads'},
    {name: 'SIMD on the page\'s thread', query: 'simd', build: 'simd'},
    {name: 'the plain kernel', query: 'plain', build: 'plain'},
  ];
  for (const b of builds) {
    test(`${b.name}: start-up, left click, right click and resize show the render pass's pictures`, async () => {
      const {page, log, state: start} = await openPage(b.query, {width: 800, height: 600});
      try {
        assert.equal(start.build, b.build);
        assert.deepEqual([start.width, start.height], [292, 275], 'the client area of a 300 x 300 window');
        assert.equal(await page.title(), 'Orbelin1');
        await expectCanvas(page, start, [], 'start-up');

        const clicks = [];
        clicks.push(await clickCanvas(page, start, 'left', 200, 60));
        const afterLeft = await settled(page, start.waits);
        await expectCanvas(page, afterLeft, clicks, 'after a left click');

        clicks.push(await clickCanvas(page, afterLeft, 'right', 17, 250));
        const afterRight = await settled(page, afterLeft.waits);
        await expectCanvas(page, afterRight, clicks, 'after a right click');

        // The canvas takes its container: the viewport less the header and
        // the margins around it.
        await page.setViewport({width: 523, height: 411, deviceScaleFactor: 1});
        const resized = await settled(page, afterRight.waits);
        assert.deepEqual([resized.left, resized.top, resized.width, resized.height], [8, 48, 507, 355]);
        await expectCanvas(page, resized, clicks, 'after a resize');

        // A click on the resized canvas maps with its new box.
        clicks.push(await clickCanvas(page, resized, 'left', 400, 300));
        await expectCanvas(page, await settled(page, resized.waits), clicks, 'after a click at the new size');
      } catch (error) {
        error.message += `\n${log.join('\n')}`;
        throw error;
      } finally {
        await page.close();
      }
    });
  }

  test('a long pass shows its columns on the canvas as they are drawn', async () => {
    // The plain kernel at about 1920 x 1080: the best part of a second.
    const {page, state} = await openPage('plain', {width: 308, height: 331});
    try {
      // On a busy machine the pass may end before the screenshot does; each
      // new try is a new size, so a new pass.
      let picture = null;
      let width = 0;
      for (let attempt = 0; attempt < 4 && picture === null; ++attempt) {
        width = 1920 + attempt;
        await page.setViewport({width: width + 16, height: 1136 + attempt, deviceScaleFactor: 1});
        await page.waitForFunction(w => document.getElementById('canvas').width === w, {polling: 5}, width);
        const shot = await web.elementPixels(page, '#canvas');
        if (!(await canvasState(page)).idle)
          picture = shot.picture;
      }
      assert.ok(picture !== null, 'every screenshot was taken after the pass had ended');
      const height = 1080 + width - 1920;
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
      await expectCanvas(page, await settled(page, state.waits), [], 'after the long pass');
    } finally {
      await page.close();
    }
  });

  test('a middle click changes nothing', async () => {
    const {page, state} = await openPage('', {width: 800, height: 600});
    try {
      await page.mouse.click(state.left + 100, state.top + 100, {button: 'middle'});
      await page.mouse.move(state.left + 150, state.top + 20);
      await expectCanvas(page, await settled(page, state.waits), [], 'after a middle click');
    } finally {
      await page.close();
    }
  });
});
