// basin_explorer's page copied to a static host that sends no isolation
// headers, with python3's http.server standing in for one: the pages' own
// service worker must make the page cross-origin isolated after one reload,
// so that the threaded build runs and shows the render pass's picture; where
// the browser offers no service worker, the page must run the SIMD build on
// its own thread, as it did before, and so must a page that the worker
// could not isolate, after one reload and no more.
//
// node static_host_web_test.js EXPECTED_PICTURE_TOOL
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const path = require('node:path');
const {after, before, test} = require('node:test');
const web = require('../../../tools/testing/browser/browser.js');
const {useExpectedPictureTool, settled, expectCanvas} = require('./basin_page.js');

web.requireBrowser(['basin_explorer.html', 'basin_explorer.js', 'isolation_worker.js']);
useExpectedPictureTool(process.argv[2]);
const python = childProcess.spawnSync('python3', ['--version']);
if (python.status !== 0) {
  process.stdout.write('SKIPPED: python3 not found; the page is not tried on a plain static server\n');
  process.exit(77);
}

let server;
let url;
let browser;

before(async () => {
  server = childProcess.spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                          '--directory', path.join(web.SourceDir, 'build-web/bin')],
                              {stdio: ['ignore', 'pipe', 'ignore']});
  url = await new Promise((resolve, reject) => {
    let output = '';
    server.on('exit', (code) => reject(new Error(`http.server ended with ${code}: ${output}`)));
    server.stdout.on('data', (data) => {
      output += data;
      const found = /port (\d+)/.exec(output);
      if (found) {
        server.removeAllListeners('exit');
        resolve(`http://127.0.0.1:${found[1]}/`);
      }
    });
  });
  browser = await web.launchBrowser();
});

after(async () => {
  if (browser)
    await browser.close();
  if (server)
    server.kill('SIGTERM');
});

const cases = [
  {name: 'with the service worker, the page is isolated and runs the threads', workers: true,
   isolated: true, build: 'threads', loads: 2},
  {name: 'without service workers, the page runs SIMD on its own thread', workers: false,
   isolated: false, build: 'simd', loads: 1},
  // The worker registers, but the browser passes it by: one reload, no more.
  {name: 'with a service worker that cannot isolate it, the page reloads once and runs SIMD', workers: true,
   bypassed: true, isolated: false, build: 'simd', loads: 2},
];

for (const c of cases) {
  test(`a static server without isolation headers: ${c.name}`, async () => {
    // A context of its own: no service worker of an earlier case.
    const context = await browser.browser.createBrowserContext();
    const page = await context.newPage();
    const log = web.recordConsole(page);
    try {
      await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1});
      let loads = 0;
      page.on('load', () => ++loads);
      if (!c.workers)
        await page.evaluateOnNewDocument(() => { delete Navigator.prototype.serviceWorker; });
      if (c.bypassed)
        await page.setBypassServiceWorker(true);
      const response = await page.goto(`${url}basin_explorer.html`);
      assert.equal(response.headers()['cross-origin-embedder-policy'], undefined, 'the server sends no isolation');
      const state = await settled(page, 0);
      assert.equal(await page.evaluate(() => crossOriginIsolated), c.isolated);
      assert.equal(state.build, c.build);
      assert.equal(loads, c.loads, 'page loads');
      await expectCanvas(page, state, [], 'start-up');
    } catch (error) {
      error.message += `\n${log.join('\n')}`;
      throw error;
    } finally {
      await context.close();
    }
  });
}
