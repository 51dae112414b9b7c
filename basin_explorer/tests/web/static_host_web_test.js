// basin_explorer's page copied to a static host that sends no isolation
// headers, with python3's http.server standing in for one: the pages' own
// service worker must make the page cross-origin isolated after one reload,
// so that the best build the engine runs (threads, but SIMD in WebKit as
// shipped) shows the render pass's picture; where the browser offers no
// service worker, the page must run the SIMD build on its own thread, and so
// must a page that the worker could not isolate, after one reload and no
// more. The server counts the page's loads. Every later navigation (the
// browser's reload, one that bypasses the cache and so the worker, a new
// navigation, away and back, a second tab) must end with the program
// running again, at most one reload of the page's own later, the worker's
// page isolated. Each case names the engines whose drivers can take it.
//
// BROWSER_ENGINE=ENGINE node static_host_web_test.js EXPECTED_PICTURE_TOOL
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const path = require('node:path');
const {after, before, test} = require('node:test');
const web = require('../../../tools/testing/browser/browser.js');
const {useExpectedPictureTool, settled, expectCanvas, countLoads} = require('./basin_page.js');

const {engine, AllEngines, only, bestBuild: best} = web;
const Puppeteer = ['chromium', 'firefox'];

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
// The requests for the page that the server has answered, as it logs them.
let pageRequests = 0;

before(async () => {
  server = childProcess.spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                          '--directory', path.join(web.SourceDir, 'build-web/bin')],
                              {stdio: ['ignore', 'pipe', 'pipe']});
  server.stderr.on('data', (data) => {
    pageRequests += (String(data).match(/"GET \/basin_explorer\.html[?" ]/g) || []).length;
  });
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
  {name: 'with the service worker, the page is isolated and runs the best build', workers: true,
   isolated: true, build: best, loads: 2, engines: AllEngines},
  {name: 'without service workers, the page runs SIMD on its own thread', workers: false,
   isolated: false, build: 'simd', loads: 1, engines: Puppeteer},
  // The worker registers, but the browser passes it by: one reload, no more.
  {name: 'with a service worker that cannot isolate it, the page reloads once and runs SIMD', workers: true,
   bypassed: true, isolated: false, build: 'simd', loads: 2, engines: ['chromium']},
];

// A fresh page in a context of its own (no service worker of an earlier
// case); body(context, page) runs with the console in a failure's message.
async function inNewContext(body) {
  const context = await browser.browser.createBrowserContext();
  const page = await context.newPage();
  const log = web.recordConsole(page);
  try {
    await page.setViewport({width: 800, height: 600, deviceScaleFactor: 1});
    await body(context, page, log);
  } catch (error) {
    error.message += `\n${log.join('\n')}`;
    throw error;
  } finally {
    await context.close();
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

for (const c of cases) {
  test(`a static server without isolation headers: ${c.name}`,
       only(c.engines, 'the driver cannot take the service worker away'), async () => {
    await inNewContext(async (context, page) => {
      const counted = countLoads(page);
      // Chromium reports every navigation that a page's script asks for,
      // also one that a second one then replaces before it loads.
      const asked = {navigations: 0};
      if (engine.cdp) {
        const cdp = await page.target().createCDPSession();
        cdp.on('Page.frameRequestedNavigation', () => ++asked.navigations);
        await cdp.send('Page.enable');
      }
      if (!c.workers)
        await page.evaluateOnNewDocument(() => { delete Navigator.prototype.serviceWorker; });
      if (c.bypassed)
        await page.setBypassServiceWorker(true);
      const requestsBefore = pageRequests;
      const response = await page.goto(`${url}basin_explorer.html`);
      if (response)
        assert.equal(response.headers()['cross-origin-embedder-policy'], undefined, 'the server sends no isolation');
      const state = await settled(page, 0);
      assert.equal(await page.evaluate(() => crossOriginIsolated), c.isolated);
      assert.equal(state.build, c.build);
      // A reload asked twice may come late: counted a while after the start.
      await pause(1000);
      assert.equal(pageRequests - requestsBefore, c.loads, 'requests for the page');
      if (page.on)
        assert.equal(counted.loads, c.loads, 'page loads');
      if (engine.cdp)
        assert.equal(asked.navigations, c.loads - 1, 'navigations that the page asked for');
      assert.equal(await page.evaluate(() => location.search), '', 'the address as it was asked for');
      await expectCanvas(page, state, [], 'start-up');
    });
  });
}

// After a first visit that the worker isolated: each way back to the page.
// `before` leads up to it, `go` takes it and gives the page that shows the
// program; `loads` counts that page's loads from `go` on.
const reload = (options) => async (context, page) => {
  if (!options.ignoreCache) {
    await page.reload();
    return page;
  }
  // As a user's reload with the cache bypassed (and the developer tools'
  // cache off): the browser passes the worker by too.
  await page.setCacheEnabled(false);
  const cdp = await page.target().createCDPSession();
  await cdp.send('Page.reload', options);
  return page;
};
const navigations = [
  {name: 'the browser\'s reload', loads: 1, go: reload({}), engines: AllEngines},
  // It passes the worker by: one reload of the page's own brings it back.
  {name: 'a reload that bypasses the cache', loads: 2, go: reload({ignoreCache: true}), engines: ['chromium']},
  {name: 'a new navigation to the page', loads: 1, engines: AllEngines,
   go: async (context, page) => { await page.goto(`${url}basin_explorer.html`); return page; }},
  // Firefox may show the page again from its back-forward cache, program
  // and all, which loads nothing (and puppeteer's goBack then never ends).
  {name: 'away and back', loads: 1, engines: AllEngines, mayRestore: engine.name === 'firefox',
   before: (context, page) => page.goto(`${url}index.html`),
   go: async (context, page) => {
     const back = page.goBack();
     if (engine.name === 'firefox')
       back.catch(() => {});
     else
       await back;
     return page;
   }},
  // Back to the blank page before the first visit, and forward again.
  {name: 'back and forward', loads: 1, engines: ['chromium'],
   before: (context, page) => page.goBack(),
   go: async (context, page) => { await page.goForward(); return page; }},
  {name: 'a second tab', loads: 1, tab: true, engines: Puppeteer,
   go: async (context) => {
     const tab = await context.newPage();
     await tab.setViewport({width: 800, height: 600, deviceScaleFactor: 1});
     tab.counted = countLoads(tab);
     await tab.goto(`${url}basin_explorer.html`);
     return tab;
   }},
];

for (const n of navigations) {
  const build = n.build || best;
  test(`a static server without isolation headers, after the first visit: ${n.name} runs the ${build} build`,
       only(n.engines, 'the driver does not take this way'), async () => {
    await inNewContext(async (context, page) => {
      await page.goto(`${url}basin_explorer.html`);
      assert.equal((await settled(page, 0)).build, best, 'the first visit');
      if (n.before)
        await n.before(context, page);
      // A document other than the one shown now, once it runs the program.
      const shown = await page.evaluate(() => performance.timeOrigin);
      const counted = countLoads(page);
      const target = await n.go(context, page);
      await target.waitForFunction((t) => {
        const basin = window.Module && Module.basinWeb;
        return performance.timeOrigin !== t && basin && basin.waits > 0;
      }, {timeout: 60000, polling: 20}, n.tab ? 0 : shown);
      const state = await settled(target, 0);
      assert.equal(await target.evaluate(() => crossOriginIsolated), true);
      assert.equal(state.build, build);
      const loads = (n.tab ? target.counted : counted).loads;
      if (target.on && !(n.mayRestore && loads === 0))
        assert.equal(loads, n.loads, 'page loads');
      await expectCanvas(target, state, [], 'start-up');
    });
  });
}
