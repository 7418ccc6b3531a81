// The web page as a player meets it, in Debian's headless Chromium driven
// through its DevTools protocol (chromium.mjs): served by `python3 -m http.server`, keys typed through the
// browser's own input, pixels read from the page, files from its IndexedDB
// save folder.
//   VELSORA_WEB_BUILD=build-web VELSORA_ROOT=. VELSORA_NATIVE_BUILD=build node tests/web/page.test.mjs
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import net from 'node:net';
import {launchChromium} from './chromium.mjs';

const root = path.resolve(process.env.VELSORA_ROOT ?? '.');
const webBuild = path.resolve(process.env.VELSORA_WEB_BUILD ?? 'build-web');
const nativeBuild = path.resolve(process.env.VELSORA_NATIVE_BUILD ?? 'build');
const chromium = process.env.VELSORA_CHROMIUM ?? '/usr/bin/chromium';

let served;  // the folder the server serves: the page's files and test replays
let server;
let baseUrl;
let browser;
let profile;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
    probe.on('error', reject);
  });
}

async function waitForServer(url) {
  for (let i = 0; i < 100; i++) {
    try {
      const response = await fetch(url);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`no server at ${url}`);
}

before(async () => {
  served = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-web-'));
  for (const name of ['index.html', 'page.js', 'page.css', 'zenvalo.js', 'zenvalo.wasm', 'zenvalo.data', 'licences']) {
    fs.symlinkSync(path.join(webBuild, name), path.join(served, name));
  }
  const port = await freePort();
  server = spawn('/usr/bin/python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', served, String(port)],
                 {stdio: 'ignore'});
  baseUrl = `http://127.0.0.1:${port}/`;
  await waitForServer(baseUrl);
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-chromium-'));
  browser = await launchChromium({
    executablePath: chromium,
    userDataDir: profile,
    viewport: {width: 1700, height: 1100, deviceScaleFactor: 1},
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  fs.rmSync(served, {recursive: true, force: true});
  fs.rmSync(profile, {recursive: true, force: true});
});

// A page of the game with everything it says to the console kept.
async function openGame(hash = '') {
  const page = await browser.newPage();
  const log = {errors: [], lines: []};
  page.on('console', (message) => {
    log.lines.push(`${message.type()}: ${message.text()}`);
    if (message.type() === 'error') log.errors.push(message.text());
  });
  page.on('pageerror', (error) => log.errors.push(String(error)));
  page.on('requestfailed', (request) => log.errors.push(`request failed: ${request.url()}`));
  await page.goto(baseUrl + hash, {waitUntil: 'load'});
  await waitForFrames(page, 30);
  return {page, log};
}

// Waits until the game has run `count` more passes than it had.
async function waitForFrames(page, count, timeout = 60000) {
  const start = await page.evaluate(() => (window.Module && Module.velsoraFrames) || 0);
  await page.waitForFunction((target) => window.Module && Module.velsoraFrames >= target, {timeout, polling: 50},
                             start + count);
}

async function pressKey(page, key) {
  await page.keyboard.down(key);
  await waitForFrames(page, 3);
  await page.keyboard.up(key);
  await waitForFrames(page, 3);
}

// The ranking the game keeps in the browser's save folder, or null.
async function savedRanking(page, file = '/save/data.dat') {
  const bytes = await page.evaluate((name) => {
    try {
      return Array.from(Module.FS.readFile(name));
    } catch {
      return null;
    }
  }, file);
  if (bytes === null) return null;
  const view = Buffer.from(bytes);
  const table = [];
  for (let i = 0; i + 4 <= view.length; i += 4) table.push(view.readInt32LE(i));
  return table;
}

// The title page's four lines of text (the arrows and the difficulty
// caption, the difficulty's name, the start line, the ranking line): the
// native build's SDL_ttf shapes text with HarfBuzz, the page's without, so
// glyphs may sit a pixel apart there. Everything else must be equal.
const titleTextBoxes = [[200, 98, 640, 120], [200, 128, 640, 148], [200, 168, 640, 190], [200, 358, 640, 380]];

// The canvas's 640x480 pixels, compared in the page with a PNG given as a
// data URL: the numbers of pixels that differ outside and inside `boxes`
// ([x0, y0, x1, y1] each).
async function canvasDiffers(page, pngDataUrl, boxes = []) {
  return page.evaluate(async (url, masks) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const reference = document.createElement('canvas');
    reference.width = 640;
    reference.height = 480;
    const context = reference.getContext('2d');
    context.drawImage(image, 0, 0);
    const want = context.getImageData(0, 0, 640, 480).data;
    const copy = document.createElement('canvas');
    copy.width = 640;
    copy.height = 480;
    copy.getContext('2d').drawImage(document.getElementById('canvas'), 0, 0);
    const got = copy.getContext('2d').getImageData(0, 0, 640, 480).data;
    const counts = {outside: 0, inside: 0};
    for (let i = 0; i < got.length; i += 4) {
      if (got[i] === want[i] && got[i + 1] === want[i + 1] && got[i + 2] === want[i + 2]) continue;
      const x = (i / 4) % 640;
      const y = Math.floor(i / 4 / 640);
      const masked = masks.some(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1);
      counts[masked ? 'inside' : 'outside']++;
    }
    return counts;
  }, pngDataUrl, boxes);
}

// What the page shows of the canvas (the browser's scaling included),
// sampled at the centre of each game pixel and compared with the PNG.
async function screenDiffers(page, pngDataUrl) {
  const canvas = await page.$('#canvas');
  const shot = await canvas.screenshot({encoding: 'base64'});
  const factor = Number(await page.$eval('#canvas', (c) => c.dataset.factor));
  const differing = await page.evaluate(async (url, shotUrl, scale) => {
    async function pixels(source, width, height) {
      const image = new Image();
      image.src = source;
      await image.decode();
      const c = document.createElement('canvas');
      c.width = width;
      c.height = height;
      const context = c.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, width, height).data;
    }
    const want = await pixels(url, 640, 480);
    const got = await pixels(shotUrl, 640 * scale, 480 * scale);
    let count = 0;
    for (let y = 0; y < 480; y++) {
      for (let x = 0; x < 640; x++) {
        const i = 4 * (y * 640 + x);
        const j = 4 * ((y * scale + (scale >> 1)) * 640 * scale + x * scale + (scale >> 1));
        if (got[j] !== want[i] || got[j + 1] !== want[i + 1] || got[j + 2] !== want[i + 2]) count++;
      }
    }
    return count;
  }, pngDataUrl, 'data:image/png;base64,' + shot, factor);
  return {differing, factor};
}

function pngDataUrl(file) {
  return 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
}

test('the page loads without a console error and shows the Linux build\'s title picture', async () => {
  const {page, log} = await openGame();
  assert.deepEqual(log.errors, []);
  assert.equal(await page.$eval('#loading', (e) => e.hidden), true, 'the loading bar is gone');
  // docs/screenshots/title.png is the Linux build's title page as the
  // end-to-end run takes it (software renderer, factor 1).
  const title = pngDataUrl(path.join(root, 'docs/screenshots/title.png'));
  const differs = await canvasDiffers(page, title, titleTextBoxes);
  assert.equal(differs.outside, 0, 'the canvas holds the Linux title picture pixel for pixel outside the texts');
  assert.ok(differs.inside < 2500, `the texts differ by a few glyph pixels at most (${differs.inside})`);
  // The browser's scaling: each canvas pixel a sharp square on screen.
  const shown = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  const {differing, factor} = await screenDiffers(page, shown);
  assert.ok(factor >= 2, `a 1700x1100 window scales by a whole factor of at least 2 (got ${factor})`);
  assert.equal(differing, 0, 'every game pixel is a sharp square of the same colour on screen');
  // The keys the game uses never scroll the page.
  await pressKey(page, 'ArrowDown');
  await pressKey(page, 'Space');
  await pressKey(page, 'Space');
  assert.equal(await page.evaluate(() => window.scrollY), 0);
  assert.deepEqual(log.errors, []);
  await page.close();
});

let recordedReplay;  // last-game.replay as the browser saved it
let recordedScore;

// A key pressed while the game may stand still (a page over it, the pause):
// held for a moment of the browser's time rather than for game frames.
async function tapKey(page, key) {
  await page.keyboard.down(key);
  await new Promise((resolve) => setTimeout(resolve, 150));
  await page.keyboard.up(key);
  await new Promise((resolve) => setTimeout(resolve, 150));
}

// How many of the canvas's pixels are exactly the colour [r, g, b].
async function countColour(page, rgb) {
  return page.evaluate(([r, g, b]) => {
    const copy = document.createElement('canvas');
    copy.width = 640;
    copy.height = 480;
    copy.getContext('2d').drawImage(document.getElementById('canvas'), 0, 0);
    const data = copy.getContext('2d').getImageData(0, 0, 640, 480).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === r && data[i + 1] === g && data[i + 2] === b) count++;
    }
    return count;
  }, rgb);
}

// Waits until the colour stands in more than 100 pixels beyond `baseline`
// (present) or in no more than 20 beyond it (not present).
async function waitForColour(page, rgb, baseline, present, what) {
  const deadline = Date.now() + 20000;
  for (;;) {
    const count = await countColour(page, rgb);
    if (present ? count > baseline + 100 : count <= baseline + 20) return;
    assert.ok(Date.now() < deadline, `${what} (${count} pixels of ${rgb})`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The table of what a player presses (tests/player-keys.txt), the same rows
// the Linux and Windows builds' tests play: what the program draws over the
// game is drawn in the page as in the window, with the face the page packs,
// and F12 downloads the picture, since a player cannot reach the page's
// folders.
function readPlayerKeys() {
  const rows = [];
  for (const line of fs.readFileSync(path.join(root, 'tests', 'player-keys.txt'), 'utf8').split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const words = line.trim().split(/\s+/);
    assert.equal(words.length, 4, `a row of four words: ${line}`);
    const [press, shows, then, thenShows] = words;
    rows.push({press, shows, then, thenShows});
  }
  assert.ok(rows.length > 0, 'the table of what a player presses has rows');
  return rows;
}

// What each of the table's pages shows in the canvas: a colour only it
// draws.
const pageColours = {
  'options-page': [120, 140, 220],  // the options page's edge
  'pause-marker': [255, 255, 255],  // the pause marker's letters
  'notice': [150, 20, 20],          // the notice's box
};

// A picture downloaded by F12: a whole PNG of the 640x480 picture.
async function downloadedPicture(page, press) {
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-downloads-'));
  try {
    await page.connection.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
    await tapKey(page, press);
    for (let waited = 0; waited < 20000; waited += 100) {
      const names = fs.readdirSync(downloads).filter((name) => name.endsWith('.png'));
      if (names.length === 1) return fs.readFileSync(path.join(downloads, names[0]));
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return null;
  } finally {
    fs.rmSync(downloads, {recursive: true, force: true});
  }
}

test('what a player presses shows in the page as in the window; F12 downloads the picture', async () => {
  const {page, log} = await openGame();
  for (const row of readPlayerKeys()) {
    if (row.shows === 'picture') {
      const picture = await downloadedPicture(page, row.press);
      assert.ok(picture, `${row.press} downloads a picture`);
      assert.equal(picture.subarray(1, 4).toString('latin1'), 'PNG');
      assert.equal(picture.readUInt32BE(16), 640);
      assert.equal(picture.readUInt32BE(20), 480);
      continue;
    }
    const colour = pageColours[row.shows];
    assert.ok(colour, `the page's test knows what ${row.shows} looks like`);
    const baseline = await countColour(page, colour);
    await tapKey(page, row.press);
    await waitForColour(page, colour, baseline, true, `${row.shows} appears after ${row.press}`);
    if (row.then === '-') continue;
    await tapKey(page, row.then);
    // Back to the page as it was: what the first key showed is gone.
    if (row.thenShows !== '-') {
      await waitForColour(page, colour, baseline, false, `${row.shows} goes after ${row.then}`);
    }
  }
  assert.ok(!log.lines.some((line) => line.includes('no font')), log.lines.join('\n'));
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('keys start a game on EXTREME; standing still ends it and the score is saved, kept over a reload', async () => {
  const {page, log} = await openGame();
  for (let i = 0; i < 3; i++) await pressKey(page, 'ArrowRight');
  const before = await savedRanking(page);
  await pressKey(page, 'Enter');
  // Standing still on EXTREME: the first hit ends the game within seconds.
  await page.waitForFunction(() => {
    try {
      Module.FS.stat('/save/last-game.replay');
      return true;
    } catch {
      return false;
    }
  }, {timeout: 120000, polling: 100});
  const ranking = await savedRanking(page);
  assert.ok(ranking !== null && ranking.length === 10, 'data.dat holds a ten-entry table');
  const replay = Buffer.from(await page.evaluate(() => Array.from(Module.FS.readFile('/save/last-game.replay'))));
  const over = /^@gameover (\d+)$/m.exec(replay.toString());
  assert.ok(over, 'the replay records the game over');
  recordedScore = Number(over[1]);
  recordedReplay = replay;
  assert.ok(ranking.includes(recordedScore), `the ranking ${ranking} holds the score ${recordedScore}`);
  assert.notDeepEqual(ranking, before);
  // Written through to IndexedDB before a reload.
  await page.waitForFunction(() => Module.velsoraStorage.persistent && Module.velsoraStorage.writes > 0 &&
                             Module.velsoraStorage.failures === 0, {timeout: 10000});
  assert.deepEqual(log.errors, []);

  await page.reload({waitUntil: 'load'});
  await waitForFrames(page, 30);
  assert.deepEqual(await savedRanking(page), ranking, 'the ranking is still there after a reload');
  // The ranking page shows it: Space opens it from the title.
  await pressKey(page, 'Space');
  await waitForFrames(page, 10);
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('a replay recorded in the browser verifies with the Linux simulator', {skip: !fs.existsSync(
  path.join(nativeBuild, 'tools/sim/zenvalo-sim'))}, () => {
  assert.ok(recordedReplay, 'the game before recorded a replay');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-verify-'));
  try {
    fs.cpSync(path.join(root, 'resource'), path.join(dir, 'resource'), {recursive: true});
    fs.cpSync(path.join(root, 'BGM'), path.join(dir, 'BGM'), {recursive: true});
    fs.writeFileSync(path.join(dir, 'last-game.replay'), recordedReplay);
    const out = execFileSync(path.join(nativeBuild, 'tools/sim/zenvalo-sim'), ['--verify', 'last-game.replay'],
                             {cwd: dir, encoding: 'utf8'});
    assert.match(out, new RegExp(`\\b${recordedScore}\\b`));
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

test('a replay URL plays to its recorded score and leaves the ranking alone', async () => {
  assert.ok(recordedReplay, 'the game before recorded a replay');
  fs.writeFileSync(path.join(served, 'extreme.replay'), recordedReplay);
  const {page, log} = await openGame('#replay=extreme.replay');
  const own = await savedRanking(page);
  // The replay's game over is saved in its private folder only.
  const watched = await page.waitForFunction(() => {
    for (const name of Module.FS.readdir('/tmp')) {
      if (!name.startsWith('velsora-replay-')) continue;
      try {
        return Array.from(Module.FS.readFile('/tmp/' + name + '/data.dat'));
      } catch {
        // not yet
      }
    }
    return null;
  }, {timeout: 120000, polling: 100});
  const table = Buffer.from(await watched.jsonValue());
  const scores = [];
  for (let i = 0; i < table.length; i += 4) scores.push(table.readInt32LE(i));
  assert.ok(scores.includes(recordedScore), `the watched game ended on ${recordedScore} (table ${scores})`);
  assert.deepEqual(await savedRanking(page), own, 'the player\'s own ranking is untouched');
  assert.deepEqual(log.errors, []);
  await page.close();
});
