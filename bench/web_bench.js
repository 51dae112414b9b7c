// node bench/web_bench.js [ROUNDS]: times basin_explorer's render pass in
// headless chromium at 1920 x 1080, for each build of the page (the plain
// kernel, the SIMD kernel on the page's thread, the SIMD kernel on worker
// threads), and prints each one's time and its speed against the plain
// build's, from this one run. A pass is timed in the page from the resize
// that asks for it to the moment the program waits for input again, so it
// includes the black fill and the presents of the columns drawn so far.
// Needs the web build and its browser driver (tools/build_web.sh).
'use strict';
const web = require('../tools/testing/browser/browser.js');

web.requireBrowser(['basin_explorer.html', 'basin_explorer.js']);
const rounds = Number(process.argv[2] || 5);
const Width = 1920;
const Height = 1080;
// The canvas takes the viewport less 8 px on each side and the 48 px above.
const viewport = (width, height) => ({width: width + 16, height: height + 56, deviceScaleFactor: 1});

async function idle(page, waits) {
  await page.waitForFunction((n) => {
    const basin = window.Module && Module.basinWeb;
    return basin && basin.waiting && basin.events.length === 0 && basin.waits > n;
  }, {timeout: 120000, polling: 10}, waits);
  return page.evaluate(() => Module.basinWeb.waits);
}

// Milliseconds from the resize to the next wait, for a pass of the initial
// view at width x height.
async function timePass(page, waits, width, height) {
  await page.evaluate(() => {
    window.resizedAt = 0;
    window.addEventListener('resize', () => { window.resizedAt = performance.now(); }, {once: true});
  });
  await page.setViewport(viewport(width, height));
  const after = await idle(page, waits);
  const ms = await page.evaluate(() => Module.basinWeb.waitStartedAt - window.resizedAt);
  return {waits: after, ms};
}

async function measure(browser, url, build) {
  const page = await browser.newPage();
  await page.setViewport(viewport(292, 275));
  await page.goto(`${url}basin_explorer.html?build=${build}`);
  let waits = await idle(page, 0);
  const times = [];
  for (let round = 0; round < rounds; ++round) {
    // A size of one row less in between, so that each pass is asked for.
    ({waits} = await timePass(page, waits, Width, Height - 1));
    const pass = await timePass(page, waits, Width, Height);
    waits = pass.waits;
    times.push(pass.ms);
  }
  await page.close();
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

(async () => {
  const server = await web.startServer();
  const {browser, close} = await web.launchBrowser();
  try {
    const cores = await (await browser.newPage()).evaluate(() => navigator.hardwareConcurrency);
    const results = [];
    for (const build of ['plain', 'simd', 'threads'])
      results.push({build, ms: await measure(browser, server.url, build)});
    process.stdout.write(`basin_explorer in chromium, ${Width} x ${Height}, median of ${rounds} passes, ` +
                         `${cores} logical cores:\n`);
    for (const {build, ms} of results)
      process.stdout.write(`  ${build.padEnd(8)} ${ms.toFixed(1).padStart(8)} ms  ${(results[0].ms / ms).toFixed(1)} x\n`);
  } finally {
    await close();
    server.stop();
  }
})();
