// WebKit for the web edition's tests: the MiniBrowser of WebKitGTK, driven
// by WebKitWebDriver through selenium-webdriver, in an Xvfb of its own. It
// gives the tests the part of puppeteer's Page that they use (goto,
// evaluate, waitForFunction, $eval, title, screenshot, setViewport, mouse),
// so that one test file drives every engine. It is no general adapter: a
// screenshot is the viewport's, at devicePixelRatio 1 (the driver sets no
// other), and the mouse is real X input by xdotool, since the driver's own
// right click loses its release.
'use strict';
const childProcess = require('child_process');
const net = require('net');
const path = require('path');

const MiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const WebKitWebDriver = '/usr/bin/WebKitWebDriver';

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// An Xvfb on a display that it picks itself (-displayfd); resolves to
// {display, stop}.
function startXvfb(width, height) {
  return new Promise((resolve, reject) => {
    const xvfb = childProcess.spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
                                    {stdio: ['ignore', 'ignore', 'ignore', 'pipe']});
    let output = '';
    xvfb.on('error', reject);
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
    xvfb.stdio[3].on('data', (data) => {
      output += data;
      if (output.includes('\n')) {
        xvfb.removeAllListeners('exit');
        resolve({display: `:${output.trim()}`, stop: () => xvfb.kill('SIGTERM')});
      }
    });
  });
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const port = probe.address().port;
      probe.close(() => resolve(port));
    });
  });
}

// WebKitWebDriver on a free port, with `env` added to its environment (and
// so to the browser's), in a process group of its own; resolves to {url,
// stop}, where stop ends the group: the driver and the browser it started.
async function startDriver(display, env) {
  const port = await freePort();
  const driver = childProcess.spawn(WebKitWebDriver, [`--port=${port}`],
                                    {env: {...process.env, ...env, DISPLAY: display}, stdio: 'ignore',
                                     detached: true});
  let ended = false;
  driver.on('exit', () => { ended = true; });
  const stop = () => {
    if (ended)
      return;
    try {
      process.kill(-driver.pid, 'SIGKILL');
    } catch (error) {
      // The group has ended already.
    }
  };
  const url = `http://127.0.0.1:${port}`;
  for (let tries = 0; tries < 100; ++tries) {
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.on('error', () => resolve(false));
    });
    if (up)
      return {url, stop};
    await pause(50);
  }
  stop();
  throw new Error('WebKitWebDriver did not listen');
}

function xdotool(display, args) {
  childProcess.execFileSync('xdotool', args, {env: {...process.env, DISPLAY: display}});
}

// A MiniBrowser session as a page: one window, its viewport at the
// window's corner below the toolbar.
async function openSession(modules, display, driverUrl) {
  const {Builder} = require(path.join(modules, 'selenium-webdriver'));
  const driver = await new Builder().usingServer(driverUrl).withCapabilities({
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': {binary: MiniBrowser, args: ['--automation']},
  }).build();
  await driver.manage().window().setRect({x: 0, y: 0, width: 800, height: 638});
  // A navigation that never ends fails the test that made it, in its time,
  // not at the driver's default of five minutes.
  await driver.manage().setTimeouts({pageLoad: 60000});
  // The function's text, called with the arguments the driver passes on.
  const script = (fn) => `return (${fn}).apply(null, arguments);`;
  let origin = null;
  const page = {
    driver,
    async goto(url) {
      await driver.get(url);
      return null;
    },
    evaluate(fn, ...args) {
      return driver.executeScript(typeof fn === 'function' ? script(fn) : `return (${fn});`, ...args);
    },
    async waitForFunction(fn, options, ...args) {
      const timeout = (options && options.timeout) || 30000;
      const polling = (options && typeof options.polling === 'number') ? options.polling : 50;
      const began = Date.now();
      for (;;) {
        // A navigation under way makes a call fail: tried again.
        const value = await page.evaluate(fn, ...args).catch(() => false);
        if (value)
          return value;
        if (Date.now() - began > timeout)
          throw new Error(`Waiting failed: ${timeout}ms exceeded`);
        await pause(polling);
      }
    },
    $eval(selector, fn) {
      return driver.executeScript(`return (${fn})(document.querySelector(arguments[0]));`, selector);
    },
    title() {
      return driver.getTitle();
    },
    // The viewport's pixels as PNG, whatever the options ask.
    async screenshot() {
      return Buffer.from(await driver.takeScreenshot(), 'base64');
    },
    // The viewport's size, by the window's: the toolbar above it stays.
    async setViewport(viewport) {
      if (viewport.deviceScaleFactor && viewport.deviceScaleFactor !== 1)
        throw new Error('WebKitWebDriver sets no devicePixelRatio');
      const [outer, inner] = await page.evaluate(() => [outerHeight, innerHeight]);
      await driver.manage().window().setRect({x: 0, y: 0, width: viewport.width, height: viewport.height + outer - inner});
    },
    mouse: {
      async move(x, y) {
        const at = await screenOrigin();
        xdotool(display, ['mousemove', String(Math.round(at.x + x)), String(Math.round(at.y + y))]);
      },
      async click(x, y, options) {
        await page.mouse.move(x, y);
        const button = xButton(options);
        xdotool(display, ['mousedown', button]);
        xdotool(display, ['mouseup', button]);
      },
      async down(options) {
        xdotool(display, ['mousedown', xButton(options)]);
      },
      async up(options) {
        xdotool(display, ['mouseup', xButton(options)]);
      },
    },
    async reload() {
      await driver.navigate().refresh();
    },
    async goBack() {
      await driver.navigate().back();
    },
    async goForward() {
      await driver.navigate().forward();
    },
    async close() {
      await driver.get('about:blank');
    },
  };
  const xButton = (options) => ({left: '1', middle: '2', right: '3'})[(options && options.button) || 'left'];
  // Where the viewport's corner is on the X screen: a pointer moved there
  // reports its page position (the last report, once the move is over).
  // Found once: the window stays where it is.
  async function screenOrigin() {
    if (origin)
      return origin;
    await page.evaluate(() => {
      document.addEventListener('pointermove', (event) => {
        window.visualisersPointer = [event.clientX, event.clientY];
      }, {capture: true});
    });
    for (const [x, y] of [[200, 200], [260, 230]]) {
      await page.evaluate(() => { window.visualisersPointer = null; });
      xdotool(display, ['mousemove', String(x), String(y)]);
      const seen = await page.waitForFunction(() => window.visualisersPointer, {timeout: 2000}).catch(() => null);
      if (!seen)
        continue;
      await pause(100);
      const last = await page.evaluate(() => window.visualisersPointer);
      origin = {x: x - last[0], y: y - last[1]};
      return origin;
    }
    throw new Error('the pointer moved by xdotool reaches no page in the MiniBrowser');
  }
  return {page, quit: () => driver.quit()};
}

// A driver and a browser session on it. Now and then, on a loaded
// machine, WebKitWebDriver never answers the request for a new session
// (the MiniBrowser that it starts does not come up): after SessionMs that
// driver is ended, browser and all, and a new one is asked once more.
const SessionMs = 30000;
async function startSession(modules, display, env) {
  for (let attempt = 1; ; ++attempt) {
    const driver = await startDriver(display, env);
    const opening = openSession(modules, display, driver.url);
    opening.catch(() => {});
    let timer = null;
    const late = new Promise((resolve) => { timer = setTimeout(resolve, SessionMs, null); });
    let failure = null;
    const session = await Promise.race([opening, late]).catch((error) => { failure = error; return null; });
    clearTimeout(timer);
    if (session) {
      const quit = async () => {
        await session.quit().catch(() => {});
        driver.stop();
      };
      return {page: session.page, quit};
    }
    driver.stop();
    if (attempt === 2)
      throw failure || new Error(`WebKitWebDriver gave no session within ${SessionMs / 1000} s, twice`);
  }
}

// WebKit as an engine: an Xvfb, and a driver and a browser session of their
// own for each "context"; newPage gives that session's one window.
async function launchWebKit(modules, env) {
  // Room for a viewport of 1920 x 1080 and more (the benchmark's).
  const xvfb = await startXvfb(2560, 1600);
  const sessions = [];
  const newContext = async () => {
    const session = await startSession(modules, xvfb.display, env);
    sessions.push(session);
    return {
      newPage: async () => session.page,
      close: async () => {
        sessions.splice(sessions.indexOf(session), 1);
        await session.quit();
      },
    };
  };
  let main = null;
  const browser = {
    display: xvfb.display,
    newPage: async () => {
      main = main || await newContext();
      return main.newPage();
    },
    createBrowserContext: newContext,
  };
  const close = async () => {
    for (const session of sessions.slice())
      await session.quit();
    xvfb.stop();
  };
  return {browser, close};
}

module.exports = {MiniBrowser, WebKitWebDriver, startXvfb, launchWebKit};
