// orbit_animator in a real browser (BROWSER_ENGINE): headless chromium
// draws the page's canvas with WebGL through SwiftShader, Firefox in a
// window on an Xvfb of its own (headless, it offers no WebGL here: the page
// then says so), WebKit's MiniBrowser on its Xvfb. Each screenshot of the canvas must
// be white points on black, the orbit field at one kick of the schedule as
// a 500 x 500 window shows it (orbit_field_match finds the kick), later
// shots must show later kicks, and the kick must move on by one step for
// each frame that the browser draws. At devicePixelRatio 2 the canvas is
// drawn in device pixels: 1000 x 1000 of them, each point one of them.
//
// BROWSER_ENGINE=ENGINE node orbit_web_test.js ORBIT_FIELD_MATCH_TOOL
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const {test} = require('node:test');
const web = require('../../../tools/testing/browser/browser.js');

web.requireBrowser(['orbit_animator.html', 'orbit_animator.js']);
const matchTool = process.argv[2];
const Side = 500;
const KickStep = 0.005;

// The shot's white pixels as the match tool reads them, and how many
// pixels are neither black nor white.
function whitePixels(picture) {
  const white = Buffer.alloc(picture.width * picture.height);
  let whites = 0;
  let others = 0;
  for (let k = 0; k < white.length; ++k) {
    const [r, g, b] = picture.rgba.subarray(4 * k, 4 * k + 3);
    if (r === 255 && g === 255 && b === 255) {
      white[k] = 1;
      ++whites;
    } else if (r !== 0 || g !== 0 || b !== 0) {
      ++others;
    }
  }
  return {white, whites, others};
}

function matchField(white) {
  return JSON.parse(childProcess.execFileSync(matchTool, [], {input: white}).toString());
}

async function shot(page) {
  const {picture} = await web.elementPixels(page, '#canvas');
  assert.deepEqual([picture.width, picture.height], [Side, Side]);

  const frames = await page.evaluate(() => window.framesDrawn);
  return {...whitePixels(picture), frames};
}

const {engine, only} = web;

// Counts the browser's frames, beside the program's own.
function countFrames() {
  window.framesDrawn = 0;
  const count = () => {
    ++window.framesDrawn;
    requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
}

test('the canvas shows the orbit field at kicks of the schedule, one step per frame', async () => {
  const server = await web.startServer();
  const {browser, close} = await web.launchBrowser({display: true});
  try {
    const page = await browser.newPage();
    const log = web.recordConsole(page);
    await page.setViewport({width: 600, height: 600, deviceScaleFactor: 1});
    // From the start where the driver can, else from the page's load: only
    // the frames between two shots count.
    if (page.evaluateOnNewDocument)
      await page.evaluateOnNewDocument(countFrames);
    await page.goto(`${server.url}orbit_animator.html`);
    if (!page.evaluateOnNewDocument)
      await page.evaluate(countFrames);
    assert.equal(await page.title(), 'Veltrane');

    let first = await shot(page);
    const began = Date.now();
    while (first.whites < 1000 && Date.now() - began < 20000)
      first = await shot(page);
    assert.ok(first.whites >= 1000, `no frame appeared\n${log.join('\n')}`);
    // Some way into the sweep, where chaotic layers show every bit of the map.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const later = await shot(page);

    const matches = [first, later].map((s) => matchField(s.white));
    for (const [i, s] of [first, later].entries()) {
      const match = matches[i];
      const caption = `${i === 0 ? 'first frame shown' : 'a later frame'}: best match at kick ${match.kick}, ` +
                      `similarity ${match.best}, next best ${match.second}`;
      process.stdout.write(`# ${caption}\n`);
      assert.equal(s.others, 0, `${caption}: pixels that are neither black nor white`);
      // SwiftShader transforms the points in single precision in an order
      // of its own: some 5 % of them, within a rounding of a pixel edge,
      // land on the neighbouring pixel (Mesa's llvmpipe moves fewer).
      assert.ok(match.best > 0.9, caption);
      assert.ok(match.second < match.best - 0.2, caption);
    }
    // Both shots lie within the first sweep (681 frames, some 11 s at 60 Hz).
    const steps = Math.round((matches[1].kick - matches[0].kick) / KickStep);
    const frames = later.frames - first.frames;
    process.stdout.write(`# ${steps} kick steps in ${frames} frames\n`);
    assert.ok(steps > 0, 'the kick moves on');
    assert.ok(Math.abs(steps - frames) <= 3 + frames / 10, `${steps} kick steps in ${frames} frames`);
  } finally {
    await close();
    server.stop();
  }
});

// A shot of twice the side, as the 500 x 500 window's pixels: a pixel is
// white where any of its four device pixels is.
function halved(picture) {
  const white = Buffer.alloc(Side * Side);
  let devicePixels = 0;
  let others = 0;
  for (let y = 0; y < 2 * Side; ++y) {
    for (let x = 0; x < 2 * Side; ++x) {
      const [r, g, b] = picture.rgba.subarray(4 * (y * 2 * Side + x), 4 * (y * 2 * Side + x) + 3);
      if (r === 255 && g === 255 && b === 255) {
        white[(y >> 1) * Side + (x >> 1)] = 1;
        ++devicePixels;
      } else if (r !== 0 || g !== 0 || b !== 0) {
        ++others;
      }
    }
  }
  const whites = white.reduce((sum, v) => sum + v, 0);
  return {white, whites, devicePixels, others};
}

// At devicePixelRatio 2 the canvas's drawing buffer is 1000 x 1000 device
// pixels for its 500 CSS pixels, and its points single device pixels of the
// orbit field.
async function expectDevicePixels(page, log) {
  let picture = null;
  let field = {whites: 0};
  const began = Date.now();
  while (field.whites < 1000 && Date.now() - began < 20000) {
    ({picture} = await web.elementPixels(page, '#canvas'));
    field = halved(picture);
  }
  assert.deepEqual([picture.width, picture.height], [2 * Side, 2 * Side]);
  assert.ok(field.whites >= 1000, `no frame appeared\n${log.join('\n')}`);
  // Read once the program draws: the page's load does not wait for the
  // module, and until it runs the canvas keeps the page's 500 x 500.
  const size = await page.$eval('#canvas', (c) => [c.width, c.height, c.getBoundingClientRect().width]);
  assert.deepEqual(size, [2 * Side, 2 * Side, Side], 'a drawing buffer of 1000 x 1000 for 500 CSS pixels');
  const match = matchField(field.white);
  const caption = `best match at kick ${match.kick}, similarity ${match.best}, next best ${match.second}`;
  process.stdout.write(`# at ratio 2: ${caption}; ${field.devicePixels} white device pixels in ${field.whites} pixels\n`);
  assert.equal(field.others, 0, `${caption}: pixels that are neither black nor white`);
  assert.ok(match.best > 0.9 && match.second < match.best - 0.2, caption);
  // Drawn at 500 x 500 and scaled up, every white pixel would be four
  // white (or blurred) device pixels; drawn in device pixels, the points
  // of an orbit's curve cover about two of each four.
  assert.ok(field.devicePixels < 3 * field.whites, `${field.devicePixels} white device pixels in ${field.whites} pixels`);
}

// From the start at ratio 2, and at ratio 1 first and 2 later, as a zoom
// or a move to another screen gives it.
for (const ratios of [[2], [1, 2]]) {
  test(`at devicePixelRatio ${ratios.join(', then ')} the points are single device pixels of the same field`,
       only(['chromium'], 'devicePixelRatio in chromium alone for this page'), async () => {
    const server = await web.startServer();
    const {browser, close} = await web.launchBrowser();
    try {
      const page = await browser.newPage();
      const log = web.recordConsole(page);
      await page.setViewport({width: 600, height: 600, deviceScaleFactor: ratios[0]});
      await page.goto(`${server.url}orbit_animator.html`);
      if (ratios.length > 1) {
        await page.waitForFunction((side) => document.getElementById('canvas').width === side,
                                   {timeout: 20000}, Side);
        await page.setViewport({width: 600, height: 600, deviceScaleFactor: ratios[1]});
      }
      await expectDevicePixels(page, log);
    } finally {
      await close();
      server.stop();
    }
  });
}

test('headless, without WebGL, the page says so in its header', only(['firefox'], 'Firefox alone is headless without WebGL here'),
     async () => {
  const server = await web.startServer();
  const {browser, close} = await web.launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}orbit_animator.html`);
    assert.equal(await page.$eval('header', (e) => e.textContent),
                 'orbit_animator needs WebGL, which this browser does not offer.');
  } finally {
    await close();
    server.stop();
  }
});
