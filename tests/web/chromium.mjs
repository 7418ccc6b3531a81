// Debian's Chromium driven through its DevTools protocol over a pipe
// (--remote-debugging-pipe: commands on the browser's descriptor 3, answers
// and events on 4, each a JSON text ending in a NUL byte). Nothing to
// install beyond Node.js and Chromium themselves, so the page's tests need
// no package registry. It offers the few page operations the tests and the
// benchmark use: open, navigate, reload, evaluate, wait for a condition,
// keys, a screenshot of an element, the console and page errors, and raw
// protocol commands.
import {spawn} from 'node:child_process';
import {EventEmitter} from 'node:events';

// The keys the tests press: DOM key, code and Windows key code, and the
// text a press types (the browser sends keypress events only for those).
const keyTable = {
  ArrowLeft: {key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37},
  ArrowUp: {key: 'ArrowUp', code: 'ArrowUp', keyCode: 38},
  ArrowRight: {key: 'ArrowRight', code: 'ArrowRight', keyCode: 39},
  ArrowDown: {key: 'ArrowDown', code: 'ArrowDown', keyCode: 40},
  Space: {key: ' ', code: 'Space', keyCode: 32, text: ' '},
  Enter: {key: 'Enter', code: 'Enter', keyCode: 13, text: '\r'},
  Escape: {key: 'Escape', code: 'Escape', keyCode: 27},
  o: {key: 'o', code: 'KeyO', keyCode: 79, text: 'o'},
  p: {key: 'p', code: 'KeyP', keyCode: 80, text: 'p'},
  m: {key: 'm', code: 'KeyM', keyCode: 77, text: 'm'},
  r: {key: 'r', code: 'KeyR', keyCode: 82, text: 'r'},
  F12: {key: 'F12', code: 'F12', keyCode: 123},
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A function and its arguments as one expression; a string stands as it is.
function callExpression(fn, args) {
  if (typeof fn === 'string') return fn;
  return `(${fn.toString()})(...${JSON.stringify(args)})`;
}

class Connection extends EventEmitter {
  constructor(input, output) {
    super();
    this.input = input;
    this.nextId = 1;
    this.waiting = new Map();
    this.closed = false;
    let pending = Buffer.alloc(0);
    output.on('data', (chunk) => {
      pending = Buffer.concat([pending, chunk]);
      for (let end = pending.indexOf(0); end >= 0; end = pending.indexOf(0)) {
        const message = JSON.parse(pending.subarray(0, end).toString('utf8'));
        pending = pending.subarray(end + 1);
        this.dispatch(message);
      }
    });
    output.on('close', () => this.fail(new Error('the browser closed its protocol pipe')));
    input.on('error', () => {});
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.waiting.get(message.id);
      if (!call) return;
      this.waiting.delete(message.id);
      if (message.error) {
        call.reject(new Error(`${call.method}: ${message.error.message}`));
      } else {
        call.resolve(message.result);
      }
    } else {
      this.emit(message.sessionId ?? '', message.method, message.params);
    }
  }

  fail(error) {
    this.closed = true;
    for (const call of this.waiting.values()) call.reject(error);
    this.waiting.clear();
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closed) return Promise.reject(new Error(`${method}: the browser has gone`));
    const id = this.nextId++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject, method});
      this.input.write(JSON.stringify(message) + '\0');
    });
  }
}

// What the console said, as type() and text().
function consoleMessage(type, text) {
  return {type: () => type, text: () => text};
}

function remoteText(value) {
  if (value.type === 'string') return value.value;
  if (value.value !== undefined) return String(value.value);
  return value.description ?? value.type;
}

class Page extends EventEmitter {
  constructor(connection, targetId, sessionId, viewport) {
    super();
    this.connection = connection;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.viewport = viewport;
    this.loads = [];
    this.requests = new Map();
    this.keyboard = {
      down: (name) => this.key(name, true),
      up: (name) => this.key(name, false),
    };
    connection.on(sessionId, (method, params) => this.event(method, params));
  }

  event(method, params) {
    if (method === 'Page.loadEventFired') {
      for (const resolve of this.loads.splice(0)) resolve();
    } else if (method === 'Runtime.consoleAPICalled') {
      const type = params.type === 'warning' ? 'warn' : params.type;
      this.emit('console', consoleMessage(type, params.args.map(remoteText).join(' ')));
    } else if (method === 'Log.entryAdded') {
      const entry = params.entry;
      this.emit('console', consoleMessage(entry.level === 'warning' ? 'warn' : entry.level, entry.text));
    } else if (method === 'Runtime.exceptionThrown') {
      const details = params.exceptionDetails;
      this.emit('pageerror', new Error(details.exception?.description ?? details.text));
    } else if (method === 'Network.requestWillBeSent') {
      this.requests.set(params.requestId, params.request.url);
    } else if (method === 'Network.loadingFailed') {
      const url = this.requests.get(params.requestId) ?? '?';
      this.emit('requestfailed', {url: () => url, failure: () => ({errorText: params.errorText})});
    }
  }

  send(method, params = {}) { return this.connection.send(method, params, this.sessionId); }

  async start() {
    await Promise.all([this.send('Page.enable'), this.send('Runtime.enable'), this.send('Log.enable'),
                       this.send('Network.enable')]);
    await this.send('Emulation.setDeviceMetricsOverride', {
      width: this.viewport.width, height: this.viewport.height,
      deviceScaleFactor: this.viewport.deviceScaleFactor ?? 1, mobile: false});
  }

  async navigated(command) {
    const loaded = new Promise((resolve) => this.loads.push(resolve));
    await command();
    await loaded;
  }

  goto(url) { return this.navigated(() => this.send('Page.navigate', {url})); }

  reload() { return this.navigated(() => this.send('Page.reload', {ignoreCache: false})); }

  async evaluate(fn, ...args) {
    const result = await this.send('Runtime.evaluate', {
      expression: callExpression(fn, args), awaitPromise: true, returnByValue: true, userGesture: true});
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      throw new Error(`evaluate: ${details.exception?.description ?? details.text}`);
    }
    return result.result.value;
  }

  $eval(selector, fn) {
    return this.evaluate(`(${fn.toString()})(document.querySelector(${JSON.stringify(selector)}))`);
  }

  // Polls until the function gives a truthy value (an error in it, or a
  // page between two documents, counts as not yet); that value, in
  // a handle's shape (jsonValue()).
  async waitForFunction(fn, {timeout = 30000, polling = 100} = {}, ...args) {
    const end = Date.now() + timeout;
    let lastError = null;
    for (;;) {
      try {
        const value = await this.evaluate(fn, ...args);
        if (value) return {jsonValue: async () => value};
        lastError = null;
      } catch (error) {
        if (this.connection.closed) throw error;
        lastError = error;
      }
      if (Date.now() >= end) {
        throw new Error(`waitForFunction: not true within ${timeout} ms` + (lastError ? ` (${lastError.message})` : ''));
      }
      await sleep(polling);
    }
  }

  // An element, for its screenshot (PNG, base64) at its place on the page.
  async $(selector) {
    return {
      screenshot: async () => {
        const box = await this.evaluate((s) => {
          const element = document.querySelector(s);
          element.scrollIntoView({block: 'center', inline: 'center'});
          const r = element.getBoundingClientRect();
          return {x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height};
        }, selector);
        const shot = await this.send('Page.captureScreenshot', {format: 'png', clip: {...box, scale: 1}});
        return shot.data;
      },
    };
  }

  key(name, down) {
    const k = keyTable[name];
    if (!k) throw new Error(`no key named ${name}`);
    const event = {type: down ? (k.text ? 'keyDown' : 'rawKeyDown') : 'keyUp', key: k.key, code: k.code,
                   windowsVirtualKeyCode: k.keyCode, nativeVirtualKeyCode: k.keyCode};
    if (down && k.text) event.text = event.unmodifiedText = k.text;
    return this.send('Input.dispatchKeyEvent', event);
  }

  // The page's own protocol session, for commands of the caller's choosing.
  async createCDPSession() { return {send: (method, params) => this.send(method, params)}; }

  close() { return this.connection.send('Target.closeTarget', {targetId: this.targetId}); }
}

class Browser {
  constructor(child, connection, viewport) {
    this.child = child;
    this.connection = connection;
    this.viewport = viewport;
    this.exited = new Promise((resolve) => child.on('exit', resolve));
  }

  async newPage() {
    const {targetId} = await this.connection.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await this.connection.send('Target.attachToTarget', {targetId, flatten: true});
    const page = new Page(this.connection, targetId, sessionId, this.viewport);
    await page.start();
    return page;
  }

  async close() {
    try {
      await Promise.race([this.connection.send('Browser.close'), sleep(5000)]);
    } catch {
      // gone already
    }
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 10000);
    await this.exited;
    clearTimeout(timer);
  }
}

// Starts headless Chromium with a profile of the caller's (userDataDir) and
// a window of `viewport` size; `args` are Chromium's own switches.
export async function launchChromium({executablePath = '/usr/bin/chromium', userDataDir, args = [],
                                      viewport = {width: 1280, height: 800}}) {
  const child = spawn(executablePath, [
    '--headless', '--remote-debugging-pipe', `--user-data-dir=${userDataDir}`,
    `--window-size=${viewport.width},${viewport.height}`, ...args, 'about:blank'],
  {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    if (stderr.length < 65536) stderr += chunk;
  });
  const connection = new Connection(child.stdio[3], child.stdio[4]);
  const tail = () => stderr.trim().split('\n').slice(-5).join(' | ');
  // The browser answers once it is up.
  await Promise.race([
    connection.send('Browser.getVersion'),
    new Promise((resolve, reject) => {
      child.on('error', (error) => reject(new Error(`${executablePath}: ${error.message}`)));
      child.on('exit', (code, signal) => reject(new Error(`${executablePath} ended at start (${signal ?? code}): ${tail()}`)));
    }),
  ]);
  return new Browser(child, connection, viewport);
}
