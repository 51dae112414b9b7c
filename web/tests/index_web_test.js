// The web edition's index page in a real browser: it links both programs'
// pages, and each link leads to a page that the server sends cross-origin
// isolated, so that basin_explorer may use its threads.
'use strict';
const assert = require('node:assert/strict');
const {test} = require('node:test');
const web = require('../../tools/testing/browser/browser.js');

web.requireBrowser(['index.html', 'basin_explorer.html', 'orbit_animator.html']);

test('index.html links both programs, whose pages are cross-origin isolated', async () => {
  const server = await web.startServer();
  const {browser, close} = await web.launchBrowser();
  try {
    const page = await browser.newPage();
    const response = await page.goto(server.url);
    assert.equal(response.status(), 200);
    assert.equal(response.headers()['cross-origin-opener-policy'], 'same-origin');
    assert.equal(response.headers()['cross-origin-embedder-policy'], 'require-corp');
    const links = await page.$$eval('a', (anchors) => anchors.map((a) => a.getAttribute('href')));
    for (const program of ['basin_explorer', 'orbit_animator']) {
      assert.ok(links.includes(`${program}.html`), `a link to ${program}.html among ${links}`);
      await Promise.all([page.waitForNavigation(), page.click(`a[href="${program}.html"]`)]);
      assert.equal(new URL(page.url()).pathname, `/${program}.html`);
      assert.equal(await page.evaluate(() => crossOriginIsolated), true, `${program}.html is isolated`);
      assert.ok(await page.$('canvas'), `${program}.html has a canvas`);
      await page.goBack();
    }
    const missing = await page.goto(`${server.url}no_such_page.html`);
    assert.equal(missing.status(), 404);
    const outside = await page.goto(`${server.url}..%2F..%2FCMakeLists.txt`);
    assert.equal(outside.status(), 404, 'nothing outside build-web/bin is served');
  } finally {
    await close();
    server.stop();
  }
});
