// Test support for the web edition: a browser engine, the pages served by
// tools/serve_web.js on a free port, screenshots decoded to RGBA pixels.
// The engine is named by BROWSER_ENGINE (CTest runs a test file once for
// each engine it lists): Debian's chromium (the default) and firefox-esr,
// headless, driven by puppeteer-core from the build folder, and WebKitGTK's
// MiniBrowser in an Xvfb of its own (webkit_page.js), as shipped or with
// SharedArrayBuffer turned on as Safari has it. A test file calls
// requireBrowser() first: without the built pages, node's driver or the
// engine's browser it prints one line and exits with 77, which CTest
// reports as skipped.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const SourceDir = path.resolve(__dirname, '../../..');
const WebBin = path.join(SourceDir, 'build-web/bin');
const NodeModules = path.join(SourceDir, 'build-web/node/node_modules');
const Chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const Firefox = '/usr/lib/firefox-esr/firefox-esr';
const webkit = require('./webkit_page.js');
const SkipCode = 77;

// What each engine is and what its driver can do. `threads`: the page can
// run the threaded build there. `wholeCssPointer`: the engine gives pointer
// positions in whole CSS pixels, so a test clicks at whole ones.
// `ratios`: the driver sets devicePixelRatio. `realMouse`: the mouse is
// real X input on the browser's Xvfb.
const Engines = {
  chromium: {name: 'chromium', title: 'Chromium', binary: Chromium, package: 'chromium', threads: true, ratios: true,
             wholeCssPointer: false, cdp: true},
  firefox: {name: 'firefox', title: 'Firefox', binary: Firefox, package: 'firefox-esr', threads: true, ratios: true,
            wholeCssPointer: true},
  webkit: {name: 'webkit', title: 'WebKit', binary: webkit.WebKitWebDriver, package: 'webkit2gtk-driver',
           threads: false, ratios: false, wholeCssPointer: true, realMouse: true},
  // WebKit with the flag that gives it SharedArrayBuffer, as Safari has it.
  'webkit-threads': {name: 'webkit-threads', title: 'WebKit with SharedArrayBuffer', binary: webkit.WebKitWebDriver,
                     package: 'webkit2gtk-driver', threads: true, ratios: false, wholeCssPointer: true, realMouse: true,
                     env: {JSC_useSharedArrayBuffer: '1'}},
};
const engine = Engines[process.env.BROWSER_ENGINE || 'chromium'];
if (!engine)
  throw new Error(`BROWSER_ENGINE=${process.env.BROWSER_ENGINE} is none of ${Object.keys(Engines).join(', ')}`);
const isWebKit = engine.name.startsWith('webkit');
const AllEngines = Object.keys(Engines);
// The best build the page runs in this engine: threads where it offers them.
const bestBuild = engine.threads ? 'threads' : 'simd';
// A node:test case's options: skipped, with the reason, outside the engines named.
const only = (engines, reason) => ({skip: engines.includes(engine.name) ? false : reason});

function skip(reason) {
  process.stdout.write(`SKIPPED: ${reason}\n`);
  process.exit(SkipCode);
}

// The pages and the browser, or a skip with the reason.
function requireBrowser(pages) {
  for (const page of pages) {
    if (!fs.existsSync(path.join(WebBin, page)))
      skip(`${path.join(WebBin, page)} was not built (Debian emscripten is missing?); the web edition is not checked`);
  }
  if (!fs.existsSync(engine.binary))
    skip(`${engine.binary} not found (Debian ${engine.package}); the web edition is not checked in ${engine.title}`);
  if (isWebKit && !fs.existsSync(webkit.MiniBrowser))
    skip(`${webkit.MiniBrowser} not found (Debian libwebkit2gtk-4.1-0); the web edition is not checked in WebKit`);
  const driver = isWebKit ? 'selenium-webdriver' : 'puppeteer-core';
  if (!fs.existsSync(path.join(NodeModules, driver)))
    skip(`${driver} is not installed in ${NodeModules} (npm missing?); the web edition is not checked in ${engine.title}`);
  if (isWebKit && childProcess.spawnSync('sh', ['-c', 'command -v Xvfb && command -v xdotool']).status !== 0)
    skip(`Xvfb or xdotool not found; the web edition is not checked in ${engine.title}`);
}

// tools/serve_web.js on a free port; resolves to {url, stop}.
function startServer() {
  return new Promise((resolve, reject) => {
    const server = childProcess.spawn(process.execPath,
        [path.join(SourceDir, 'tools/serve_web.js'), WebBin, '0'], {stdio: ['ignore', 'pipe', 'inherit']});
    let output = '';
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`serve_web.js ended with ${code}: ${output}`)));
    server.stdout.on('data', (data) => {
      output += data;
      const found = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(output);
      if (found) {
        server.removeAllListeners('exit');
        resolve({url: found[1], stop: () => server.kill('SIGTERM')});
      }
    });
  });
}

// The engine's browser, with a fresh profile in a folder of its own,
// removed by close(). `options.display`: Firefox in a window on an Xvfb of
// its own, where it has WebGL, instead of headless.
async function launchBrowser(options) {
  if (isWebKit)
    return webkit.launchWebKit(NodeModules, engine.env || {});
  const puppeteer = require(path.join(NodeModules, 'puppeteer-core'));
  if (engine.name === 'firefox')
    return launchFirefox(puppeteer, options || {});
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'visualisers-chromium-'));
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--force-color-profile=srgb', '--hide-scrollbars',
  ];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: Chromium,
    headless: true,
    userDataDir: profile,
    args,
    // Chromium keeps its crash reports' settings under XDG_CONFIG_HOME and
    // GTK its cache under XDG_CACHE_HOME: the profile's folder, not the user's.
    env: {...process.env, HOME: profile, XDG_CONFIG_HOME: path.join(profile, 'config'),
          XDG_CACHE_HOME: path.join(profile, 'cache')},
    defaultViewport: {width: 800, height: 600, deviceScaleFactor: 1},
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

async function launchFirefox(puppeteer, options) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'visualisers-firefox-'));
  const xvfb = options.display ? await webkit.startXvfb(1280, 1024) : null;
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: Firefox,
      headless: !xvfb,
      userDataDir: profile,
      env: {...process.env, HOME: profile, ...(xvfb ? {DISPLAY: xvfb.display} : {})},
      defaultViewport: {width: 800, height: 600, deviceScaleFactor: 1},
    });
  } catch (error) {
    if (xvfb)
      xvfb.stop();
    throw error;
  }
  const close = async () => {
    await browser.close();
    if (xvfb)
      xvfb.stop();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// One server and one browser for the tests of a file: started before its
// first test, ended after its last; the result holds them meanwhile.
function shareServerAndBrowser() {
  const {after, before} = require('node:test');
  const shared = {server: null, browser: null};
  before(async () => {
    shared.server = await startServer();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    if (shared.browser)
      await shared.browser.close();
    if (shared.server)
      shared.server.stop();
  });
  return shared;
}

// The page's console and errors, for the failure messages (not in WebKit,
// whose driver passes neither on).
function recordConsole(page) {
  const lines = [];
  if (!page.on)
    return lines;
  page.on('console', (message) => lines.push(`console.${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => lines.push(`page error: ${error.message}`));
  return lines;
}

// ---- PNG, as chromium writes its screenshots: 8-bit RGB or RGBA, not
// interlaced. -------------------------------------------------------------

function paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a);
  const pb = Math.abs(p - b);
  const pc = Math.abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function decodePng(png) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let colourType = 0;
  const data = [];
  while (offset < png.length) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('ascii', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      colourType = body[9];
      if (body[8] !== 8 || (colourType !== 2 && colourType !== 6) || body[12] !== 0)
        throw new Error('unsupported PNG layout');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const channels = colourType === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? rows[(y - 1) * stride + x - channels] : 0;
      const predictor = [0, left, up, (left + up) >> 1, paeth(left, up, upLeft)][filter];
      rows[y * stride + x] = (line[x] + predictor) & 0xFF;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let k = 0; k < width * height; ++k) {
    rgba[4 * k] = rows[channels * k];
    rgba[4 * k + 1] = rows[channels * k + 1];
    rgba[4 * k + 2] = rows[channels * k + 2];
    rgba[4 * k + 3] = channels === 4 ? rows[channels * k + 3] : 255;
  }
  return {width, height, rgba};
}

// What the page shows in the element's box, pixel for pixel: device
// pixels, so twice the CSS size at devicePixelRatio 2.
async function elementPixels(page, selector) {
  const box = await page.$eval(selector, (element) => {
    const r = element.getBoundingClientRect();
    return {x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height};
  });
  if (isWebKit) {
    const picture = await viewportDevicePixels(page, {left: Math.round(box.x), top: Math.round(box.y),
                                                      width: Math.round(box.width), height: Math.round(box.height)});
    return {box, picture};
  }
  const png = await page.screenshot({clip: box, type: 'png', captureBeyondViewport: false});
  return {box, picture: decodePng(Buffer.from(png))};
}

// What the page shows in a box given in device pixels of the page (left,
// top, width, height), pixel for pixel, at the page's devicePixelRatio.
async function devicePixels(page, box, ratio) {
  const clip = {x: box.left / ratio, y: box.top / ratio, width: box.width / ratio, height: box.height / ratio};
  const png = await page.screenshot({clip, type: 'png', captureBeyondViewport: false});
  return decodePng(Buffer.from(png));
}

// The same box read from a shot of the whole viewport, which holds the
// screen's pixels one to one at any ratio: a clipped shot whose corner falls
// between two device pixels, as at most zoom levels, is resampled by the
// capture itself. The box must lie inside the viewport.
async function viewportDevicePixels(page, box) {
  const shot = decodePng(Buffer.from(await page.screenshot({type: 'png', captureBeyondViewport: false})));
  if (box.left < 0 || box.top < 0 || box.left + box.width > shot.width || box.top + box.height > shot.height)
    throw new Error(`the box ${JSON.stringify(box)} is not inside the viewport's ${shot.width} x ${shot.height} pixels`);
  const rgba = Buffer.alloc(box.width * box.height * 4);
  for (let y = 0; y < box.height; ++y) {
    const from = 4 * ((box.top + y) * shot.width + box.left);
    shot.rgba.copy(rgba, 4 * y * box.width, from, from + 4 * box.width);
  }
  return {width: box.width, height: box.height, rgba};
}

// The first pixel where two RGBA pictures of one width differ, or null.
function firstDifference(actual, expected, width) {
  if (actual.length !== expected.length)
    return `${actual.length / 4} pixels where ${expected.length / 4} were expected`;
  for (let k = 0; k < actual.length; k += 4) {
    if (actual[k] !== expected[k] || actual[k + 1] !== expected[k + 1] || actual[k + 2] !== expected[k + 2]) {
      const pixel = k / 4;
      const rgb = (p, i) => `(${p[i]}, ${p[i + 1]}, ${p[i + 2]})`;
      return `pixel (${pixel % width}, ${Math.floor(pixel / width)}) is ${rgb(actual, k)}, expected ${rgb(expected, k)}`;
    }
  }
  return null;
}

module.exports = {
  Engines, engine, isWebKit, AllEngines, bestBuild, only, SourceDir, requireBrowser, startServer, launchBrowser, shareServerAndBrowser, recordConsole,
  decodePng, elementPixels, devicePixels, viewportDevicePixels, firstDifference,
};
