// Debian's Chromium for the browser tests, driven by puppeteer-core (pinned
// by package.json and package-lock.json here; `npm ci` in this folder
// installs it, and no browser is downloaded). The tests and the benchmark
// see one small page object of their own: open, navigate, reload, evaluate,
// wait for a condition, keys, a screenshot of an element, the console and
// page errors, raw DevTools commands (`send`, for what puppeteer has no call
// for: touch, network and device emulation), and puppeteer's own page as
// `puppeteer` for the rest.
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
    // Every URL the page asked for, in order.
    this.requests = new Map();
    let next = 0;
    page.on('request', (request) => this.requests.set(next++, request.url()));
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

  close() { return this.puppeteer.close(); }
}

class Browser {
  constructor(browser, browserSession) {
    this.puppeteer = browser;
    this.connection = browserSession;
    // The browser's process, for a test that must kill it whatever happens.
    this.child = browser.process();
  }

  async newPage() {
    const page = await this.puppeteer.newPage();
    const session = await page.createCDPSession();
    // Page.* commands of this session (a script for each new document, the
    // tab to the front) take effect only with its page domain on.
    await session.send('Page.enable');
    return new Page(page, session, this.connection);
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
