// Debian's Chromium for the browser tests, driven by puppeteer-core (pinned
// by package.json and package-lock.json here; `npm ci` in this folder
// installs it, and no browser is downloaded). The tests and the benchmark
// see one small page object of their own: open, navigate, reload, evaluate,
// wait for a condition, keys, fingers on a touch screen, a screenshot of an
// element, the console and page errors, raw DevTools commands (`send`, for
// what puppeteer has no call for: touch and network emulation), and
// puppeteer's own page as `puppeteer` for the rest.
import puppeteer from 'puppeteer-core';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

class Page {
  constructor(page, session, browserSession) {
    // puppeteer's page, for what this one does not wrap (setOfflineMode,
    // evaluateOnNewDocument, touchscreen, ...).
    this.puppeteer = page;
    // A DevTools session of the page's own, its Page domain on: commands of
    // the caller's choosing and their events (cdp.on). puppeteer keeps
    // another one; a command sent here that needs another domain enabled
    // (Network, Runtime) enables it here first.
    this.cdp = session;
    // The browser's session, for Browser.* commands.
    this.connection = browserSession;
    this.keyboard = page.keyboard;
    // Every URL the page asked for, in order, and puppeteer's requests
    // themselves (their answers: response().text()).
    this.requests = new Map();
    this.asked = [];
    let next = 0;
    page.on('request', (request) => {
      this.requests.set(next++, request.url());
      this.asked.push(request);
    });
  }

  // 'console' (type() and text(); a warning is 'warn'), 'pageerror' (an
  // Error), 'requestfailed' (url() and failure()), and puppeteer's others.
  on(event, handler) {
    this.puppeteer.on(event, handler);
    return this;
  }

  send(method, params = {}) { return this.cdp.send(method, params); }

  goto(url, options = {}) { return this.puppeteer.goto(url, {waitUntil: 'load', ...options}); }

  reload(options = {}) { return this.puppeteer.reload({waitUntil: 'load', ...options}); }

  // Runs `command`, which makes the page navigate, and waits for the new
  // document's load.
  async navigated(command) {
    await Promise.all([this.puppeteer.waitForNavigation({waitUntil: 'load'}), command()]);
  }

  // A function and its arguments, or an expression, evaluated in the page
  // as if the user had acted (a click may open a download or fullscreen).
  evaluate(fn, ...args) { return this.puppeteer.evaluate(fn, ...args); }

  $eval(selector, fn, ...args) { return this.puppeteer.$eval(selector, fn, ...args); }

  // An element (puppeteer's handle: screenshot({encoding: 'base64'}), click()).
  $(selector) { return this.puppeteer.$(selector); }

  // Polls until the function gives a truthy value; an error in it, or a page
  // between two documents, counts as not yet (puppeteer's own wait gives up
  // at the first error). That value, in a handle's shape (jsonValue()).
  async waitForFunction(fn, {timeout = 30000, polling = 100} = {}, ...args) {
    const end = Date.now() + timeout;
    let lastError = null;
    for (;;) {
      try {
        const value = await this.puppeteer.evaluate(fn, ...args);
        if (value) return {jsonValue: async () => value};
        lastError = null;
      } catch (error) {
        if (this.puppeteer.isClosed() || !this.puppeteer.browser().connected) throw error;
        lastError = error;
      }
      if (Date.now() >= end) {
        throw new Error(`waitForFunction: not true within ${timeout} ms` + (lastError ? ` (${lastError.message})` : ''));
      }
      await sleep(polling);
    }
  }

  // Another session of the page's own, as puppeteer gives it.
  createCDPSession() { return this.puppeteer.createCDPSession(); }

  // A phone or tablet: touch events and a mobile viewport of the given size
  // (CSS pixels), for the next document loaded.
  emulateTouchDevice({width, height, deviceScaleFactor = 2}) {
    return this.puppeteer.setViewport({width, height, deviceScaleFactor, isMobile: true, hasTouch: true,
                                       isLandscape: width > height});
  }

  // Fingers on the touch screen, by id: down at a point, moved, lifted.
  // A touchStart or touchMove names every finger down (the protocol works
  // out which one changed), a touchEnd the finger lifted. Chromium hands
  // moves to the page with its next animation frame: each call returns once
  // that frame has begun, so the page has seen the change.
  fingerDown(id, x, y) { return this.touch('touchStart', id, {x, y}); }
  fingerMove(id, x, y) { return this.touch('touchMove', id, {x, y}); }
  fingerUp(id) { return this.touch('touchEnd', id, null); }
  async touch(type, id, at) {
    this.fingers ??= new Map();
    let points;
    if (at) {
      this.fingers.set(id, {x: at.x, y: at.y, id});
      points = [...this.fingers.values()];
    } else {
      points = [this.fingers.get(id)];
      this.fingers.delete(id);
    }
    await this.send('Input.dispatchTouchEvent', {type, touchPoints: points});
    await this.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
  }

  async close() {
    await this.puppeteer.close();
    // A page opened in a profile of its own takes the profile with it.
    if (this.context) await this.context.close();
  }
}

class Browser {
  constructor(browser, browserSession) {
    this.puppeteer = browser;
    this.connection = browserSession;
    // The browser's process, for a test that must kill it whatever happens.
    this.child = browser.process();
  }

  // A new tab; `isolated`: in a profile of its own (storage, settings),
  // gone when the tab is closed.
  async newPage({isolated = false} = {}) {
    const context = isolated ? await this.puppeteer.createBrowserContext() : null;
    const page = await (context ?? this.puppeteer).newPage();
    const session = await page.createCDPSession();
    // Page.* commands of this session (a script for each new document, the
    // tab to the front) take effect only with its page domain on.
    await session.send('Page.enable');
    const wrapped = new Page(page, session, this.connection);
    wrapped.context = context;
    return wrapped;
  }

  async close() {
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 15000);
    try {
      await this.puppeteer.close();
    } catch {
      // gone already
    } finally {
      clearTimeout(timer);
    }
  }
}

// Starts headless Chromium with a profile of the caller's (userDataDir) and
// a window of `viewport` size; `args` are Chromium's own switches.
export async function launchChromium({executablePath = '/usr/bin/chromium', userDataDir, args = [],
                                      viewport = {width: 1280, height: 800}}) {
  const browser = await puppeteer.launch({
    executablePath,
    userDataDir,
    headless: true,
    pipe: true,
    args: [`--window-size=${viewport.width},${viewport.height}`, ...args],
    defaultViewport: {width: viewport.width, height: viewport.height,
                      deviceScaleFactor: viewport.deviceScaleFactor ?? 1},
    // The tests end the browser themselves, also on a signal.
    handleSIGINT: false,
    handleSIGTERM: false,
    handleSIGHUP: false,
  });
  return new Browser(browser, await browser.target().createCDPSession());
}
