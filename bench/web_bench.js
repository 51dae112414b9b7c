// node bench/web_bench.js [ROUNDS [BUILDS [ENGINES]]]: times basin_explorer's
// render pass at 1920 x 1080 in each browser engine (chromium, Firefox,
// and WebKit with SharedArrayBuffer turned on, as Safari has it; each one
// run by this script once more, with BROWSER_ENGINE naming it), for each
// build of the page (the plain kernel, the SIMD kernel on the page's thread,
// the SIMD kernel on worker threads), asked for by a resize and by a click,
// then the native
// pass of the same view and size in the same run (build/bin/basin_bench,
// release preset: the plain pass, the vector kernel on every core, and the
// native program's window from a click to the last change of its picture
// under an Xvfb of its own, presents included as here), and prints each
// one's time and its speed against the others, with the machine's load.
// A pass is timed in the page from the resize (or the press of
// the click) that asks for it to the moment the program waits for input
// again, so it includes the black fill and the presents of the columns
// drawn so far; a resize also moves the layer's pixels to the new size and
// clears the canvas. For each build it also
// says where the page's thread spent that pass, from the page's own
// accounts: copying to the canvas (the presents), the turns the presents
// give the browser, the wake from the resize to the program, and the rest,
// the program's own work in WebAssembly (the fill, the SetPixel calls, the
// columns it computes itself). Needs the web build and its browser driver
// (tools/build_web.sh). BUILDS names some of them, comma-separated
// (plain,simd,threads unless given), ENGINES some engines (chromium,firefox,
// webkit-threads unless given); an engine whose browser is missing is left
// out with one line.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const web = require('../tools/testing/browser/browser.js');

const rounds = Number(process.argv[2] || 7);
const builds = (process.argv[3] || 'plain,simd,threads').split(',');
const engines = (process.argv[4] || 'chromium,firefox,webkit-threads').split(',');
// Set in the run of one engine, which prints its passes as JSON.
const OneEngine = 'WEB_BENCH_ONE_ENGINE';
const Width = 1920;
const Height = 1080;
const NativeBench = path.join(web.SourceDir, 'build/bin/basin_bench');

// The canvas takes the viewport less the header above it and 8 px on each
// side and below: a viewport of that much more gives a canvas of
// width x height.
async function viewportFor(page, width, height) {
  const below = await page.evaluate(() => Math.round(document.getElementById('client-area').getBoundingClientRect().top));
  return {width: width + 16, height: height + below + 8, deviceScaleFactor: 1};
}

async function idle(page, waits) {
  await page.waitForFunction((n) => {
    const basin = window.Module && Module.basinWeb;
    return basin && basin.waiting && basin.events.length === 0 && basin.waits > n;
  }, {timeout: 120000, polling: 10}, waits);
  return page.evaluate(() => Module.basinWeb.waits);
}

// Milliseconds from the resize to the next wait, for a pass of the initial
// view at width x height, and what the page's accounts say of them.
async function timePass(page, waits, width, height) {
  await page.evaluate(() => {
    window.resizedAt = 0;
    window.timesBefore = {...Module.basinWeb.times};
  });
  await page.setViewport(await viewportFor(page, width, height));
  const after = await idle(page, waits);
  const pass = await page.evaluate(() => {
    const times = Module.basinWeb.times;
    const spent = {ms: Module.basinWeb.waitStartedAt - window.resizedAt};
    for (const name of Object.keys(times))
      spent[name] = times[name] - window.timesBefore[name];
    spent.size = [canvas.width, canvas.height];
    return spent;
  });
  return {waits: after, pass};
}

// Milliseconds from a click's press to the next wait: a click at the
// canvas's centre, so that a right click after a left one passes the initial
// view again, as the native window's benchmark times it.
async function timeClick(page, waits, button) {
  const centre = await page.evaluate(() => {
    window.pressedAt = 0;
    window.timesBefore = {...Module.basinWeb.times};
    // On the window, capturing: before the canvas's own listener.
    window.addEventListener('pointerdown', () => { window.pressedAt = performance.now(); }, {once: true, capture: true});
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  });
  await page.mouse.click(centre.x, centre.y, {button});
  const after = await idle(page, waits);
  const pass = await page.evaluate(() => {
    const times = Module.basinWeb.times;
    const spent = {ms: Module.basinWeb.waitStartedAt - window.pressedAt};
    for (const name of Object.keys(times))
      spent[name] = times[name] - window.timesBefore[name];
    return spent;
  });
  return {waits: after, pass};
}

function median(passes) {
  passes.sort((a, b) => a.ms - b.ms);
  return passes[Math.floor(passes.length / 2)];
}

function noteResizes() {
  window.addEventListener('resize', () => { window.resizedAt = performance.now(); });
}

async function measure(browser, url, build) {
  const page = await browser.newPage();
  // Noted before the page's own listeners run: the program wakes right
  // after the page's handler of the resize. WebKit's driver runs no script
  // before the page's: there the program's wake is counted in the pass.
  if (page.evaluateOnNewDocument)
    await page.evaluateOnNewDocument(noteResizes);
  await page.setViewport({width: 308, height: 331, deviceScaleFactor: 1});
  await page.goto(`${url}basin_explorer.html?build=${build}`);
  if (!page.evaluateOnNewDocument)
    await page.evaluate(noteResizes);
  let waits = await idle(page, 0);
  // WebKit runs no script before the page's and fires the window's resize
  // after the page's ResizeObserver: a resize is not timed there, and the
  // canvas is brought to the clicks' size once.
  const resizeRounds = web.isWebKit ? 0 : rounds;
  if (resizeRounds === 0)
    ({waits} = await timePass(page, waits, Width, Height));
  const passes = [];
  for (let round = 0; round < resizeRounds; ++round) {
    // A size of one row less in between, so that each pass is asked for.
    ({waits} = await timePass(page, waits, Width, Height - 1));
    const timed = await timePass(page, waits, Width, Height);
    waits = timed.waits;
    if (timed.pass.size[0] !== Width || timed.pass.size[1] !== Height)
      throw new Error(`a pass at ${timed.pass.size.join(' x ')}, not ${Width} x ${Height}`);
    passes.push(timed.pass);
  }
  const clicks = [];
  for (let round = 0; round < rounds; ++round) {
    ({waits} = await timeClick(page, waits, 'left'));
    const timed = await timeClick(page, waits, 'right');
    waits = timed.waits;
    clicks.push(timed.pass);
  }
  await page.close();
  return resizeRounds ? {resize: median(passes), click: median(clicks)} : {click: median(clicks)};
}

// The native passes of the same run, in milliseconds (plain, cores, and
// window where its Xvfb could run), or null without the release build's
// benchmark.
function nativePasses() {
  if (!fs.existsSync(NativeBench))
    return null;
  const output = childProcess.execFileSync(NativeBench, [
    `--benchmark_filter=RenderPass/(plain|cores|window)/${Width}x${Height}(/|$)`, '--benchmark_format=json',
  ], {stdio: ['ignore', 'pipe', 'ignore']});
  const scale = {ns: 1e-6, us: 1e-3, ms: 1, s: 1000};
  const times = {};
  for (const b of JSON.parse(output).benchmarks) {
    if (!b.error_occurred)
      times[b.name.split('/')[1]] = b.real_time * scale[b.time_unit];
  }
  return times;
}

// One engine's passes, as JSON on stdout.
async function measureEngine() {
  web.requireBrowser(['basin_explorer.html', 'basin_explorer.js']);
  const server = await web.startServer();
  const {browser, close} = await web.launchBrowser();
  const results = [];
  let cores;
  try {
    cores = await (await browser.newPage()).evaluate(() => navigator.hardwareConcurrency);
    for (const build of builds) {
      results.push({build, pass: await measure(browser, server.url, build)});
    }
  } finally {
    await close();
    server.stop();
  }
  process.stdout.write(`${JSON.stringify({cores, results})}\n`);
}

// Each engine in a run of this script of its own, or the line that says
// why it was left out.
function measureEngines() {
  const measured = [];
  for (const engine of engines) {
    const run = childProcess.spawnSync(process.execPath, [__filename, String(rounds), builds.join(',')], {
      env: {...process.env, BROWSER_ENGINE: engine, [OneEngine]: '1'}, encoding: 'utf8', maxBuffer: 1 << 24,
    });
    const last = run.stdout.trim().split('\n').pop() || '';
    if (run.status === 0 && last.startsWith('{'))
      measured.push({engine, ...JSON.parse(last)});
    else
      process.stdout.write(`${engine} left out: ${(last || run.stderr.trim().split('\n').pop() || `exit ${run.status}`).replace(/^SKIPPED: /, '')}\n`);
  }
  return measured;
}

async function main() {
  const loadBefore = os.loadavg();
  const measured = measureEngines();
  if (measured.length === 0)
    return;
  const native = nativePasses();
  const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;
  // A build of chromium keeps its name; the others' are engine/build.
  const named = (engine, build) => (engine === 'chromium' ? build : `${engine}/${build}`);
  const rows = [];
  for (const m of measured) {
    for (const r of m.results)
      rows.push({name: named(m.engine, r.build), pass: r.pass});
  }
  const cores = measured[0].cores;
  process.stdout.write(`basin_explorer in ${measured.map((m) => m.engine).join(', ')}, ${Width} x ${Height}, ` +
                       `median of ${rounds} passes, ${cores} logical cores; a pass from a resize, and from a right ` +
                       `click after a left one:\n`);
  for (const kind of ['resize', 'click']) {
    const plainMs = rows[0].pass[kind] ? rows[0].pass[kind].ms : NaN;
    for (const {name, pass} of rows.filter((row) => row.pass[kind])) {
      const p = pass[kind];
      let line = `  ${kind.padEnd(6)} ${name.padEnd(8)} ${ms(p.ms)}`;
      if (builds[0] === 'plain')
        line += `  ${(plainMs / p.ms).toFixed(1)} x web plain`;
      if (native) {
        line += `, ${(native.plain / p.ms).toFixed(2)} x native plain, ${(p.ms / native.cores).toFixed(2)} x the native cores' time`;
        if (native.window)
          line += `, ${(p.ms / native.window).toFixed(2)} x the native window's`;
      }
      process.stdout.write(`${line}\n`);
    }
  }
  if (native) {
    process.stdout.write(`native, same run: plain ${ms(native.plain)}, cores ${ms(native.cores)}, window ` +
                         `${native.window ? ms(native.window) : 'not measured (no Xvfb?)'}\n`);
  }
  process.stdout.write(`load average before and after: ${loadBefore.map((v) => v.toFixed(1)).join(' ')}; ` +
                       `${os.loadavg().map((v) => v.toFixed(1)).join(' ')}\n`);
  process.stdout.write('the page\'s thread during that pass:\n');
  for (const kind of ['resize', 'click']) {
    for (const {name, pass} of rows.filter((row) => row.pass[kind])) {
      const p = pass[kind];
      const own = p.ms - p.presentMs - p.turnMs - p.wakeMs;
      process.stdout.write(`  ${kind.padEnd(6)} ${name.padEnd(8)} ${p.presents} presents ${ms(p.presentMs)}, ` +
                           `turns to the browser ${ms(p.turnMs)}, wake ${ms(p.wakeMs)}, ` +
                           `the program's own work ${ms(own)}\n`);
    }
  }
}

(process.env[OneEngine] ? measureEngine() : main()).catch((error) => {
  process.stderr.write(`${error.stack}\n`);
  process.exit(1);
});
