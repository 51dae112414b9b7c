// The programs' pages at the widths of a phone, a tablet and a desktop: the
// header's text wraps onto as many lines as it needs, every word of it
// inside the page, and nothing of the page covers the canvas.
'use strict';
const assert = require('node:assert/strict');
const {test} = require('node:test');
const web = require('../../tools/testing/browser/browser.js');

web.requireBrowser(['basin_explorer.html', 'orbit_animator.html']);

const shared = web.shareServerAndBrowser();

// What the page shows of its header and canvas, in CSS pixels.
function layout() {
  const header = document.querySelector('header');
  const canvas = document.getElementById('canvas');
  const range = document.createRange();
  range.selectNodeContents(header);
  const lines = [...range.getClientRects()].map((r) => ({left: r.left, right: r.right, top: r.top, bottom: r.bottom}));
  const box = header.getBoundingClientRect();
  const c = canvas.getBoundingClientRect();
  // The canvas where its container shows it (a narrow page scrolls the
  // rest into view): points across it must hit the canvas.
  const area = canvas.parentElement.getBoundingClientRect();
  const right = Math.min(c.right, area.right, innerWidth);
  const bottom = Math.min(c.bottom, area.bottom, innerHeight);
  const covered = [];
  for (const fx of [0.02, 0.5, 0.98]) {
    for (const fy of [0.02, 0.5, 0.98]) {
      const x = c.left + fx * (right - c.left);
      const y = c.top + fy * (bottom - c.top);
      if (document.elementFromPoint(x, y) !== canvas)
        covered.push([Math.round(x), Math.round(y)]);
    }
  }
  return {
    width: innerWidth,
    pageWidth: document.documentElement.scrollWidth,
    header: {left: box.left, right: box.right, top: box.top, bottom: box.bottom,
             overflowX: header.scrollWidth - header.clientWidth, overflowY: header.scrollHeight - header.clientHeight},
    lines,
    text: header.textContent.replace(/\s+/g, ' ').trim(),
    canvas: {top: c.top, width: c.width, height: c.height},
    covered,
  };
}

const pages = [
  {page: 'basin_explorer.html', words: ['basin_explorer', 'zooms', 'fills', 'it.']},
  {page: 'orbit_animator.html', words: ['orbit_animator', 'kick', 'input.']},
];

test('the header wraps and covers nothing, from 320 to 1200 CSS pixels wide', async () => {
  const page = await shared.browser.browser.newPage();
  try {
    for (const width of [320, 600, 1200]) {
      await page.setViewport({width, height: 700, deviceScaleFactor: 1});
      for (const p of pages) {
        await page.goto(`${shared.server.url}${p.page}`);
        await page.waitForFunction(() => document.getElementById('canvas').width > 0);
        const shown = await page.evaluate(layout);
        const caption = `${p.page} at ${width} CSS pixels`;
        assert.equal(shown.pageWidth, width, `${caption}: the page is no wider than the window`);
        assert.deepEqual([shown.header.overflowX, shown.header.overflowY], [0, 0], `${caption}: header cut off`);
        for (const line of shown.lines) {
          assert.ok(line.left >= shown.header.left && line.right <= shown.header.right &&
                    line.bottom <= shown.header.bottom, `${caption}: a line of the header outside it: ${JSON.stringify(line)}`);
        }
        for (const word of p.words)
          assert.ok(shown.text.includes(word), `${caption}: "${word}" in the header`);
        assert.ok(shown.canvas.top >= shown.header.bottom, `${caption}: the canvas starts below the header`);
        assert.ok(shown.canvas.width > 0 && shown.canvas.height > 0, `${caption}: a canvas to see`);
        assert.deepEqual(shown.covered, [], `${caption}: points of the canvas covered by something else`);
      }
    }
  } finally {
    await page.close();
  }
});
