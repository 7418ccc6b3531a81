// The web page as a player meets it, in Debian's headless Chromium driven
// by puppeteer-core (chromium.mjs): served by `python3 -m http.server`,
// keys typed through the browser's own input (fingers too, on phone-sized
// pages with touch), pixels read from the page, files from its IndexedDB
// save folder, offline play and updates through its service worker. A
// replay is checked with the Linux simulator (VELSORA_NATIVE_BUILD), or the
// WebAssembly one of the web build where there is none.
//   VELSORA_WEB_BUILD=build-web VELSORA_ROOT=. VELSORA_NATIVE_BUILD=build node tests/web/page.test.mjs
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import net from 'node:net';
import {launchChromium} from './chromium.mjs';
import {fileIn, pressKey, waitForFrames} from './game_page.mjs';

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

// The build a service worker keeps ({version, id, files: {name: hash}}),
// as the build wrote it into sw.js in `folder`.
function workerBuild(folder) {
  const text = fs.readFileSync(path.join(folder, 'sw.js'), 'utf8');
  const found = /^const build = (\{[\s\S]*?\n\});$/m.exec(text);
  assert.ok(found, `${folder}/sw.js names its build`);
  return JSON.parse(found[1]);
}

// Every file of the page: those the service worker keeps, itself and the
// licences.
function pageFiles(folder) {
  return [...Object.keys(workerBuild(folder).files), 'sw.js', 'licences'];
}

// `python3 -m http.server` serving `folder` on 127.0.0.1 (a secure context,
// so the page's service worker runs): its address, and a stop that waits
// until it has gone.
async function serveFolder(folder) {
  const port = await freePort();
  const child = spawn('/usr/bin/python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', folder,
                                           String(port)], {stdio: 'ignore'});
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const url = `http://127.0.0.1:${port}/`;
  await waitForServer(url);
  return {url, child, stop: async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill();
    await exited;
  }};
}

before(async () => {
  served = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-web-'));
  for (const name of pageFiles(webBuild)) fs.symlinkSync(path.join(webBuild, name), path.join(served, name));
  ({url: baseUrl, child: server} = await serveFolder(served));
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

// A page of the game with everything it says to the console kept;
// `script` runs in the page before any of its own (to take something away
// from the browser), `device` is a touch device's {width, height} to
// emulate, `isolated` gives the page a profile of its own (its settings
// and saves gone with it), `frames` is how many passes to wait for (0:
// none), `site` the address it is served from.
async function openGame(hash = '', {script = null, device = null, isolated = false, frames = 30, site = baseUrl} = {}) {
  const page = await browser.newPage({isolated});
  if (device) await page.emulateTouchDevice(device);
  const log = {errors: [], lines: []};
  page.on('console', (message) => {
    log.lines.push(`${message.type()}: ${message.text()}`);
    if (message.type() === 'error') log.errors.push(message.text());
  });
  page.on('pageerror', (error) => log.errors.push(String(error)));
  page.on('requestfailed', (request) => log.errors.push(`request failed: ${request.url()}`));
  if (script) await page.send('Page.addScriptToEvaluateOnNewDocument', {source: script});
  await page.goto(site + hash, {waitUntil: 'load'});
  if (frames > 0) await waitForFrames(page, frames);
  return {page, log};
}

// Until the game over has written the last game's replay (standing still on
// EXTREME, the first hit ends a game within seconds).
async function waitForLastGame(page) {
  await page.waitForFunction(() => {
    try {
      Module.FS.stat('/save/last-game.replay');
      return true;
    } catch {
      return false;
    }
  }, {timeout: 120000, polling: 100});
}

// The ranking the game keeps in the browser's save folder, or null.
async function savedRanking(page, file = '/save/data.dat') {
  const view = await fileIn(page, file);
  if (view === null) return null;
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

// The characters a format-4 cmap (Unicode BMP) of a TrueType face maps to
// glyphs other than the missing one.
function mappedCharacters(font) {
  const tables = font.readUInt16BE(4);
  let cmap = -1;
  for (let i = 0; i < tables; i++) {
    if (font.toString('latin1', 12 + 16 * i, 16 + 16 * i) === 'cmap') cmap = font.readUInt32BE(20 + 16 * i);
  }
  assert.ok(cmap >= 0, 'the face has a cmap');
  const mapped = new Set();
  for (let i = 0; i < font.readUInt16BE(cmap + 2); i++) {
    const at = cmap + font.readUInt32BE(cmap + 8 + 8 * i);
    if (font.readUInt16BE(at) !== 4) continue;
    const segments = font.readUInt16BE(at + 6) / 2;
    const ends = at + 14;
    const starts = ends + 2 * segments + 2;
    const deltas = starts + 2 * segments;
    const offsets = deltas + 2 * segments;
    for (let s = 0; s < segments; s++) {
      const end = font.readUInt16BE(ends + 2 * s);
      const delta = font.readUInt16BE(deltas + 2 * s);
      const offset = font.readUInt16BE(offsets + 2 * s);
      for (let c = font.readUInt16BE(starts + 2 * s); c <= end && c !== 0xFFFF; c++) {
        const glyph = offset === 0 ? (c + delta) & 0xFFFF
                                   : font.readUInt16BE(offsets + 2 * s + offset + 2 * (c - font.readUInt16BE(starts + 2 * s)));
        if (glyph !== 0) mapped.add(c);
      }
    }
  }
  return mapped;
}

// The overlay's Japanese words (the pages, notices and marker the program
// hands the kit, all in ui/) are in the face the page packs, so the page
// draws them, not empty boxes (the test above sees the marker, in Japanese
// by default, drawn).
test('the packed face holds every character of the overlay\'s texts', async () => {
  const {page, log} = await openGame();
  const font = Buffer.from(await page.evaluate(
      () => Array.from(Module.FS.readFile('/velsora/resource/font/velsora-gothic.ttf'))));
  const mapped = mappedCharacters(font);
  const missing = new Set();
  for (const name of fs.readdirSync(path.join(root, 'ui')).filter((n) => n.endsWith('.cpp'))) {
    for (const c of fs.readFileSync(path.join(root, 'ui', name), 'utf8')) {
      const code = c.codePointAt(0);
      if (code > 0x7F && code < 0x10000 && !mapped.has(code)) missing.add(c);
    }
  }
  assert.deepEqual([...missing], [], 'characters of ui/ missing from the packed face');
  assert.deepEqual(log.errors, []);
  await page.close();
});

test('keys start a game on EXTREME; standing still ends it and the score is saved, kept over a reload', async () => {
  const {page, log} = await openGame();
  for (let i = 0; i < 3; i++) await pressKey(page, 'ArrowRight');
  const before = await savedRanking(page);
  await pressKey(page, 'Enter');
  // Standing still on EXTREME: the first hit ends the game within seconds.
  await waitForLastGame(page);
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
  assert.equal(await page.evaluate(() => Module.velsoraStorage.persistent), true,
               'the reloaded page keeps the saves, not the page it replaced');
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


// Waits until a line the page's console said contains `text`.
async function waitForLine(log, text, what) {
  const deadline = Date.now() + 20000;
  while (!log.lines.some((line) => line.includes(text))) {
    assert.ok(Date.now() < deadline, `${what}: no line with "${text}" in\n${log.lines.join('\n')}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The notices of the storage in the default language (Japanese).
const sharedNotice = 'このタブではスコアは保存されません';
const refusedNotice = 'スコアは保存されません：ブラウザが保存を拒んでいます';
const failedNotice = 'スコアを保存できませんでした';
const noticeBox = [150, 20, 20];

// Two tabs of the page in one browser: each holds its own copy of the
// ranking, so only the first keeps the saves; the second, opened before the
// first one's game ended, saving its settings (M) must not take the first
// one's ranking and replay away, and says that its scores are not kept.
test('with two tabs open, the first keeps the saves: a third tab finds its ranking and replay', async () => {
  const tabs = [];
  try {
    const first = await openGame();
    tabs.push(first);
    const second = await openGame();
    tabs.push(second);
    assert.equal(await first.page.evaluate(() => Module.velsoraStorage.persistent), true,
                 'the first tab keeps the saves');
    assert.equal(await second.page.evaluate(() => Module.velsoraStorage.shared), true,
                 'the second tab finds them kept');
    await waitForLine(second.log, sharedNotice, 'the second tab says its scores are not kept');
    await waitForColour(second.page, noticeBox, 0, true, 'the second tab shows the notice in the game\'s window');

    // A tab in the background stands still: the player comes back to the
    // first one and plays a game to its end.
    await first.page.send('Page.bringToFront');
    const writes = await first.page.evaluate(() => Module.velsoraStorage.writes);
    for (let i = 0; i < 3; i++) await pressKey(first.page, 'ArrowRight');
    await pressKey(first.page, 'Enter');
    await waitForLastGame(first.page);
    // The ranking and the replay stored.
    await first.page.waitForFunction((before) => Module.velsoraStorage.writes >= before + 2 &&
                                     Module.velsoraStorage.failures === 0, {timeout: 10000}, writes);
    const ranking = await fileIn(first.page, '/save/data.dat');
    const replay = await fileIn(first.page, '/save/last-game.replay');
    assert.ok(ranking && replay);

    // Then to the second, opened before that game ended, which saves its
    // settings (the mute), as a player's M does.
    await second.page.send('Page.bringToFront');
    const settings = '/save/config/velsora/settings';
    const unmuted = String(await fileIn(second.page, settings));
    await tapKey(second.page, 'm');
    await second.page.waitForFunction((file, before) => {
      try {
        return new TextDecoder().decode(Module.FS.readFile(file)) !== before;
      } catch {
        return false;
      }
    }, {timeout: 10000}, settings, unmuted);
    await tapKey(second.page, 'm');

    const third = await openGame();
    tabs.push(third);
    assert.deepEqual(await fileIn(third.page, '/save/data.dat'), ranking,
                     'the third tab finds the first one\'s ranking');
    assert.deepEqual(await fileIn(third.page, '/save/last-game.replay'), replay, 'and its replay');
    for (const tab of tabs) assert.deepEqual(tab.log.errors, []);
    for (const tab of tabs.splice(0)) await tab.page.close();

    // With the keeping tab gone, the next tab keeps the saves.
    const next = await openGame();
    tabs.push(next);
    assert.equal(await next.page.evaluate(() => Module.velsoraStorage.persistent), true);
    assert.deepEqual(await fileIn(next.page, '/save/data.dat'), ranking);
  } finally {
    for (const tab of tabs) await tab.page.close();
  }
});

// A browser that keeps nothing: the game plays on and says so in its window,
// in the words of the program's language.
// A page served by anything but its scoreboard (here a plain static
// server) has no scoreboard until its player names one: with a name set,
// R starts nothing and the page asks no server. (A page its scoreboard
// serves: tests/server/ranked_page.test.mjs.)
test('a page served elsewhere has no scoreboard: with a name set, R asks no server', async () => {
  const {page, log} = await openGame();
  const file = '/save/config/velsora/settings';
  const old = await fileIn(page, file);
  const store = async (text) => {
    const written = await page.evaluate((name, bytes) => {
      const before = Module.velsoraStorage.writes;
      Module.FS.mkdirTree(name.slice(0, name.lastIndexOf('/')));
      Module.FS.writeFile(name, bytes);
      Module.kitFileSaved(name);
      return before;
    }, file, text);
    await page.waitForFunction((before) => Module.velsoraStorage.writes > before, {timeout: 10000}, written);
  };
  try {
    await store(`${old ? old.toString() : ''}player-name=Web Player\n`);
    await page.reload({waitUntil: 'load'});
    await waitForFrames(page, 30);
    const from = log.lines.length;
    await pressKey(page, 'ArrowLeft');
    await pressKey(page, 'r');
    await waitForFrames(page, 60);
    const asked = Array.from(page.requests.values()).filter((url) => new URL(url).pathname.startsWith('/api/'));
    assert.deepEqual(asked, []);
    const said = log.lines.slice(from);
    assert.ok(!said.some((line) => line.includes('ranked')), said.join('\n'));
    assert.deepEqual(log.errors, []);
  } finally {
    await store(old ? old.toString() : '');
    await page.close();
  }
});

test('a page without storage plays on and tells the player that scores will not be kept', async () => {
  const cases = [
    {name: 'no IndexedDB', notice: refusedNotice, reason: 'no IndexedDB',
     script: `Object.defineProperty(window, 'indexedDB', {get: () => undefined, configurable: true});`},
    {name: 'a database the browser refuses (private mode)', notice: refusedNotice, reason: 'InvalidStateError',
     script: `IDBFactory.prototype.open = function() {
                const request = {error: new DOMException('A mutation operation was attempted on a database that ' +
                                                         'did not allow mutations.', 'InvalidStateError')};
                setTimeout(() => request.onerror && request.onerror({preventDefault() {}}), 0);
                return request;
              };`},
    {name: 'a database that never answers', notice: refusedNotice, reason: 'did not answer',
     script: `IDBFactory.prototype.open = function() {
                return {};
              };`},
    {name: 'a full quota (the first save is refused)', notice: failedNotice, reason: 'QuotaExceededError', save: true,
     script: `IDBObjectStore.prototype.put = function() {
                throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
              };`},
  ];
  for (const c of cases) {
    const {page, log} = await openGame('', {script: c.script});
    const baseline = c.save ? await countColour(page, noticeBox) : 0;
    if (c.save) await tapKey(page, 'm');
    await waitForLine(log, c.notice, c.name);
    assert.ok(log.lines.some((line) => line.includes(c.notice) && line.includes(c.reason)),
              `${c.name}: the notice gives the browser's reason\n${log.lines.join('\n')}`);
    await waitForColour(page, noticeBox, baseline, true, `${c.name}: the notice is in the game's window`);
    if (c.save) {
      assert.equal(await page.evaluate(() => Module.velsoraStorage.failures), 1, c.name);
      await tapKey(page, 'm');
    } else {
      assert.equal(await page.evaluate(() => Module.velsoraStorage.persistent), false, c.name);
    }
    // Still playing.
    await waitForFrames(page, 10);
    assert.deepEqual(log.errors, [], c.name);
    await page.close();
  }
});

// The most the replay reader takes, read from the program's source.
function replayLimitBytes() {
  const header = fs.readFileSync(path.join(root, 'shell/replay/replay_file.h'), 'utf8');
  const found = /MaxScriptFileBytes = (\d+)u \* 1024u \* 1024u;/.exec(header);
  assert.ok(found, 'shell/replay/replay_file.h names the limit');
  return Number(found[1]) * 1024 * 1024;
}

// A server of replays that are too large, on another port of 127.0.0.1:
// /endless.replay streams replay lines without end and without a length;
// /declared.replay says it is 200 MB long and sends a little of it. What
// each request was sent, and whether the browser hung up, is kept.
function startLargeReplayServer() {
  const requests = {};
  const piece = Buffer.from('1 Right\n'.repeat(8192));
  const server = http.createServer((request, response) => {
    const seen = requests[request.url] = {sent: 0, closed: false};
    response.on('close', () => {
      seen.closed = true;
    });
    const headers = {'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': '*'};
    if (request.url === '/declared.replay') {
      response.writeHead(200, {...headers, 'Content-Length': String(200 * 1000 * 1000)});
      response.write(piece);
      seen.sent += piece.length;
      return;
    }
    if (request.url !== '/endless.replay') {
      response.writeHead(404, headers);
      response.end();
      return;
    }
    response.writeHead(200, headers);
    const more = () => {
      while (!seen.closed && seen.sent < 4 * 1024 * 1024 * 1024) {
        seen.sent += piece.length;
        if (!response.write(piece)) {
          response.once('drain', more);
          return;
        }
      }
      response.end();
    };
    more();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({server, requests})));
}

test('a refused replay shows the program\'s reason; one past the reader\'s limit is not downloaded', async () => {
  // The program's reader refuses these before a picture is drawn; the page
  // says why, as the native build does, naming the file as given.
  fs.writeFileSync(path.join(served, 'garbage.replay'), Buffer.from([0x00, 0xff, 0x47, 0x0a, 0x7a, 0x7a]));
  fs.writeFileSync(path.join(served, 'other-version.replay'), [
    'velsora-replay 2', '@version 0.0.1', '@build release', '@table 0 0 0 0 0 0 0 0 0 0', '1', '@end 1', ''].join('\n'));
  const refused = [
    {file: 'garbage.replay', reason: /^The replay was refused: garbage\.replay: line 1: /},
    {file: 'other-version.replay', reason: /^The replay was refused: other-version\.replay: line 2: .*0\.0\.1/},
  ];
  for (const c of refused) {
    const {page, log} = await openGame('#replay=' + c.file, {frames: 0});
    await page.waitForFunction(() => !document.getElementById('ended').hidden, {timeout: 60000});
    const text = await page.$eval('#ended-text', (e) => e.textContent);
    assert.match(text, c.reason);
    assert.doesNotMatch(text, /has ended/);
    assert.ok(log.lines.some((line) => line.includes(text.replace('The replay was refused: ', ''))
                                       || line.includes('/tmp/watched.replay')),
              'the program said it on its error stream');
    assert.deepEqual(log.errors, [], c.file);
    await page.close();
  }

  const limit = replayLimitBytes();
  const {server, requests} = await startLargeReplayServer();
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    const large = [
      {file: 'declared.replay', most: 4 * 1024 * 1024},
      {file: 'endless.replay', least: limit, most: limit + 64 * 1024 * 1024},
    ];
    for (const c of large) {
      const url = `${origin}/${c.file}`;
      const {page} = await openGame('#replay=' + encodeURIComponent(url), {frames: 0});
      await page.waitForFunction(() => !document.getElementById('ended').hidden, {timeout: 60000});
      const text = await page.$eval('#ended-text', (e) => e.textContent);
      assert.equal(text, `Cannot open the replay: cannot read the replay '${url}': is larger than 128 MiB; ` +
                         'its download was stopped');
      const seen = requests['/' + c.file];
      for (let waited = 0; !seen.closed && waited < 10000; waited += 100) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      assert.ok(seen.closed, `${c.file}: the browser stopped the download`);
      assert.ok(seen.sent <= c.most, `${c.file}: ${seen.sent} bytes sent, at most ${c.most}`);
      if (c.least) assert.ok(seen.sent >= c.least, `${c.file}: read up to the limit (${seen.sent} bytes)`);
      // The player plays instead.
      await page.evaluate(() => document.getElementById('again').click());
      await page.waitForFunction(() => location.hash === '' && window.Module && Module.velsoraFrames > 10,
                                 {timeout: 60000});
      await page.close();
    }
  } finally {
    server.close();
    server.closeAllConnections();
  }
});


// --- Phones and tablets: the touch controls

// The simulator that checks a replay: the Linux one, or the WebAssembly one
// (the same game, bit for bit) where no Linux build is at hand.
function simulator(args, cwd) {
  const native = path.join(nativeBuild, 'tools/sim/zenvalo-sim');
  if (fs.existsSync(native)) return execFileSync(native, args, {cwd, encoding: 'utf8'});
  return execFileSync(process.execPath, ['--no-experimental-fetch', path.join(webBuild, 'tools/sim/zenvalo-sim.js'),
                                         ...args], {cwd, encoding: 'utf8'});
}

// What the simulator makes of a replay in a folder of the game's files:
// --verify --json's report (matched, games with their difficulty and score).
function verifyReplay(replay) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-verify-'));
  try {
    fs.cpSync(path.join(root, 'resource'), path.join(dir, 'resource'), {recursive: true});
    fs.cpSync(path.join(root, 'BGM'), path.join(dir, 'BGM'), {recursive: true});
    fs.writeFileSync(path.join(dir, 'game.replay'), replay);
    try {
      return JSON.parse(simulator(['--verify', 'game.replay', '--json'], dir));
    } catch (error) {
      return JSON.parse(error.stdout);
    }
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// The keys the game read from its first Enter on, as a replay's steps give
// them: each different set in turn, sets of no key left out.
function keySetsRead(replay) {
  const sets = [];
  let playing = false;
  for (const line of replay.toString().split('\n')) {
    const step = /^\d+((?: [A-Za-z]+)*)$/.exec(line);
    if (!step) continue;
    const keys = step[1].trim().split(' ').filter((k) => k !== '').sort().join(' ');
    if (!playing && keys.split(' ').includes('Enter')) playing = true;
    if (!playing || keys === '' || keys === 'Enter') continue;
    if (sets[sets.length - 1] !== keys) sets.push(keys);
  }
  return sets;
}

// The centre of a touch control, in CSS pixels.
async function controlAt(page, selector) {
  return page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return {x: r.left + r.width / 2, y: r.top + r.height / 2};
  }, selector);
}

// A finger on a button, held for a few passes (or, where the game may
// stand still, a moment of the browser's time).
async function tapControl(page, selector, {id = 5, frames = 3} = {}) {
  const at = await controlAt(page, selector);
  await page.fingerDown(id, at.x, at.y);
  if (frames > 0) await waitForFrames(page, frames);
  else await new Promise((resolve) => setTimeout(resolve, 150));
  await page.fingerUp(id);
  if (frames > 0) await waitForFrames(page, frames);
  else await new Promise((resolve) => setTimeout(resolve, 150));
}

const button = (key) => `#touch-buttons [data-key="${key}"]`;

// Where the stick's finger goes down: in the left half, below the picture
// in portrait, beside it in landscape.
async function stickCentre(page) {
  return page.evaluate(() => {
    const picture = document.getElementById('canvas').getBoundingClientRect();
    return innerWidth > innerHeight ? {x: picture.left / 2, y: innerHeight / 2}
                                    : {x: innerWidth / 4, y: (picture.bottom + innerHeight) / 2};
  });
}

test('the touch controls show only with touch; the picture fits a phone in portrait and landscape beside them', async () => {
  const cases = [
    {name: 'desktop 1280x800', device: null, width: 1280, height: 800},
    {name: 'phone portrait 390x844', device: {width: 390, height: 844}, width: 390, height: 844, fills: 'width'},
    {name: 'phone landscape 844x390', device: {width: 844, height: 390}, width: 844, height: 390, fills: 'height'},
    {name: 'tablet landscape 1024x768', device: {width: 1024, height: 768}, width: 1024, height: 768},
  ];
  for (const c of cases) {
    const {page, log} = await openGame('', {device: c.device});
    if (!c.device) {
      await page.puppeteer.setViewport({width: c.width, height: c.height, deviceScaleFactor: 1});
      // The page lays itself out again at the next frame.
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
    }
    const shown = await page.evaluate(() => {
      const rect = (e) => {
        const r = e.getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
      };
      const canvas = document.getElementById('canvas');
      const touch = document.getElementById('touch');
      return {
        viewport: {width: innerWidth, height: innerHeight},
        touch: !touch.hidden && getComputedStyle(touch).display !== 'none',
        picture: rect(canvas),
        smooth: canvas.classList.contains('smooth'),
        controls: [...document.querySelectorAll('#stick, #touch-buttons > div')].map((e) => ({
          name: e.id || e.getAttribute('aria-label'), ...rect(e)})),
        scroll: {height: document.documentElement.scrollHeight, width: document.documentElement.scrollWidth},
        touchAction: getComputedStyle(document.getElementById('game')).touchAction,
        userSelect: getComputedStyle(document.body).userSelect,
      };
    });
    assert.deepEqual(shown.viewport, {width: c.width, height: c.height}, c.name);
    const p = shown.picture;
    assert.ok(p.left >= 0 && p.top >= 0 && p.right <= c.width + 0.5 && p.bottom <= c.height + 0.5,
              `${c.name}: the picture ${JSON.stringify(p)} is inside the viewport`);
    assert.ok(Math.abs(p.width * 480 - p.height * 640) < 2, `${c.name}: the picture keeps its shape`);
    if (!c.device) {
      assert.equal(shown.touch, false, `${c.name}: no touch controls without touch`);
      assert.equal(shown.smooth, false, `${c.name}: whole factors, sharp`);
      await page.close();
      continue;
    }
    assert.equal(shown.touch, true, `${c.name}: touch controls are shown`);
    // A phone's picture is as large as the room beside or below the
    // controls lets it be, filtered; a tablet's whole factors stay sharp.
    if (c.fills) {
      assert.equal(c.fills === 'width' ? p.width : p.height, c.fills === 'width' ? c.width : c.height,
                   `${c.name}: the picture fills the screen's ${c.fills} (${p.width}x${p.height})`);
      assert.equal(shown.smooth, true, `${c.name}: filtered below 640x480`);
    } else {
      assert.equal(shown.smooth, false, `${c.name}: whole factors, sharp`);
      assert.ok(p.width >= 640, `${c.name}: at least the picture's own size`);
    }
    for (const control of shown.controls) {
      const overlaps = control.left < p.right && control.right > p.left && control.top < p.bottom &&
          control.bottom > p.top;
      assert.ok(!overlaps, `${c.name}: ${control.name} ${JSON.stringify(control)} is beside the picture`);
      assert.ok(control.left >= 0 && control.right <= c.width && control.top >= 0 && control.bottom <= c.height,
                `${c.name}: ${control.name} is on the screen`);
      assert.ok(control.width >= 40 && control.height >= 40, `${c.name}: ${control.name} is a finger wide`);
    }
    // Nothing to scroll, select or zoom, and no long-press menu.
    assert.ok(shown.scroll.height <= c.height && shown.scroll.width <= c.width, `${c.name}: nothing to scroll`);
    assert.equal(shown.touchAction, 'none', c.name);
    assert.equal(shown.userSelect, 'none', c.name);
    const menuPrevented = await page.evaluate(() => {
      const event = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
      document.getElementById('canvas').dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(menuPrevented, true, `${c.name}: a long press opens no menu`);
    // A finger dragged up over the picture moves nothing.
    await page.fingerDown(1, p.left + p.width * 0.75, p.top + p.height * 0.8);
    await page.fingerMove(1, p.left + p.width * 0.75, p.top + 10);
    await page.fingerUp(1);
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]), [0, 0, 1], c.name);
    assert.deepEqual(log.errors, [], c.name);
    await page.close();
  }
});

// The last game's replay once a game over has written one other than
// `previous` (the browser's profile keeps the one before, from any page).
async function nextLastGame(page, previous) {
  await page.waitForFunction((before) => {
    try {
      const bytes = Module.FS.readFile('/save/last-game.replay');
      return before === null || bytes.length !== before.length || bytes.some((b, i) => b !== before[i]);
    } catch {
      return false;
    }
  }, {timeout: 120000, polling: 100}, previous === null ? null : Array.from(previous));
  return fileIn(page, '/save/last-game.replay');
}

// Eight directions of the stick, fast and slow held beside it by a second
// finger, and Space: the game reads the arrow keys (and Z, C and Space) as
// the keyboard gives them, so the simulator playing each replay with those
// keys arrives at the same state, pass for pass. Each game's moves are done
// before its first shot is fired; standing still then ends it.
test('the stick moves the player as the arrow keys do, with fast and slow held beside it', async () => {
  const {page, log} = await openGame('', {device: {width: 844, height: 390}});
  const centre = await stickCentre(page);
  const step = 40;
  const stick = 1;
  // A fresh touch for each move: within the dead zone first (no arrow), then out.
  const move = async (dx, dy) => {
    await page.fingerDown(stick, centre.x, centre.y);
    await page.fingerMove(stick, centre.x + Math.sign(dx) * 8, centre.y + Math.sign(dy) * 8);
    await waitForFrames(page, 2);
    await page.fingerMove(stick, centre.x + dx, centre.y + dy);
    await waitForFrames(page, 3);
    await page.fingerUp(stick);
    await waitForFrames(page, 2);
  };
  const games = [
    [{dx: 0, dy: -step, keys: ['Up']}, {dx: step, dy: -step, keys: ['Right Up']}, {dx: step, dy: 0, keys: ['Right']},
     {dx: step, dy: step, keys: ['Down Right']}],
    [{dx: 0, dy: step, keys: ['Down']}, {dx: -step, dy: step, keys: ['Down Left']}, {dx: -step, dy: 0, keys: ['Left']},
     {dx: -step, dy: -step, keys: ['Left Up']},
     // Between two axes, the nearer one.
     {dx: step, dy: -step / 4, keys: ['Right']}],
    [{hold: 'C', dx: step, dy: 0, keys: ['C', 'C Right', 'C']}, {hold: 'Z', dx: -step, dy: 0, keys: ['Z', 'Left Z', 'Z']},
     {tap: 'Space', keys: ['Space']}],
  ];
  let replay = await fileIn(page, '/save/last-game.replay');
  for (const [index, game] of games.entries()) {
    if (index > 0) await tapControl(page, button('Enter'));  // the game-over page back to the title
    await tapControl(page, button('Enter'), {frames: 1});
    for (const m of game) {
      if (m.tap) {
        await tapControl(page, button(m.tap), {frames: 2});
        continue;
      }
      if (m.hold) {
        const at = await controlAt(page, button(m.hold));
        await page.fingerDown(2, at.x, at.y);
        await waitForFrames(page, 2);
      }
      await move(m.dx, m.dy);
      if (m.hold) {
        await page.fingerUp(2);
        await waitForFrames(page, 2);
      }
    }
    replay = await nextLastGame(page, replay);
    assert.deepEqual(keySetsRead(replay), game.flatMap((m) => m.keys), `game ${index + 1}: the keys the game read, in turn`);
    const verdict = verifyReplay(replay);
    assert.equal(verdict.matched, true, `game ${index + 1}: the simulator plays the same game: ${JSON.stringify(verdict)}`);
    assert.equal(verdict.games[0].difficulty, 'EASY', 'the title page\'s first');
  }
  assert.deepEqual(log.errors, []);
  await page.close();
});

// On a phone held upright: a swipe in the left half changes the
// difficulty on the title page, Options opens and leaves the options page,
// Enter starts the game, Pause stands it still (the screen may sleep) and
// goes on; the game is the one the swipes chose.
test('touch buttons open the options, start a game on the difficulty swiped to, and pause it', async () => {
  await browser.connection.send('Browser.grantPermissions', {origin: baseUrl.replace(/\/$/, ''),
                                                              permissions: ['wakeLockScreen']});
  const {page, log} = await openGame('', {device: {width: 390, height: 844}});
  const before = await fileIn(page, '/save/last-game.replay');
  const centre = await stickCentre(page);
  for (let i = 0; i < 3; i++) {
    await page.fingerDown(1, centre.x, centre.y);
    await page.fingerMove(1, centre.x + 30, centre.y + 2);
    await page.fingerMove(1, centre.x + 60, centre.y + 4);
    await waitForFrames(page, 2);
    await page.fingerUp(1);
    await waitForFrames(page, 3);
  }
  const options = pageColours['options-page'];
  const baseline = await countColour(page, options);
  await tapControl(page, button('O'), {frames: 0});
  await waitForColour(page, options, baseline, true, 'Options opens the options page');
  await tapControl(page, button('O'), {frames: 0});
  await waitForColour(page, options, baseline, false, 'Options again leaves it');

  // The menu pauses the game under the page's own column, which scrolls.
  const aside = () => page.evaluate(() => {
    const column = document.querySelector('aside');
    return {shown: getComputedStyle(column).display !== 'none', top: column.scrollTop};
  });
  await tapControl(page, '#touch-buttons [data-menu]', {frames: 0});
  assert.equal((await aside()).shown, true, 'the menu shows the page\'s column');
  await page.waitForFunction(() => (Module._kitWebHalts() & 1) !== 0, {timeout: 5000});
  await page.fingerDown(1, 200, 700);
  for (let y = 650; y >= 300; y -= 50) await page.fingerMove(1, 200, y);
  await page.fingerUp(1);
  assert.ok((await aside()).top > 0, 'a finger scrolls it');
  await tapControl(page, '#menu-close', {frames: 0});
  assert.equal((await aside()).shown, false, 'and it closes');
  await tapControl(page, button('P'), {frames: 0});
  await page.waitForFunction(() => Module._kitWebHalts() === 0, {timeout: 5000});

  await tapControl(page, button('Enter'));
  await page.waitForFunction(() => Module.velsoraWakeLock === 'held', {timeout: 5000});
  const marker = pageColours['pause-marker'];
  const playing = await countColour(page, marker);
  await tapControl(page, button('P'), {frames: 0});
  await waitForColour(page, marker, playing, true, 'Pause shows the pause marker');
  const frames = await page.evaluate(() => Module.velsoraFrames);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await page.evaluate(() => Module.velsoraFrames), frames, 'the game stands still');
  await page.waitForFunction(() => Module.velsoraWakeLock === 'released', {timeout: 5000});
  await tapControl(page, button('P'), {frames: 0});
  await waitForFrames(page, 10);
  await page.waitForFunction(() => Module.velsoraWakeLock === 'held', {timeout: 5000});
  // Another tab in front: the page is hidden, the game stands still and the
  // lock is let go; back in front, both come back.
  const other = await browser.newPage();
  await other.send('Page.bringToFront');
  await page.waitForFunction(() => document.hidden && Module.velsoraWakeLock === 'released', {timeout: 5000});
  const hidden = await page.evaluate(() => Module.velsoraFrames);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await page.evaluate(() => Module.velsoraFrames), hidden, 'the hidden game stands still');
  await other.close();
  await page.send('Page.bringToFront');
  await waitForFrames(page, 5);
  await page.waitForFunction(() => Module.velsoraWakeLock === 'held', {timeout: 5000});

  // Standing still on EXTREME ends the game within seconds.
  const verdict = verifyReplay(await nextLastGame(page, before));
  assert.equal(verdict.matched, true, JSON.stringify(verdict));
  assert.equal(verdict.games[0].difficulty, 'EXTREME', 'three swipes to the right');
  assert.deepEqual(log.errors, []);
  await page.close();
});

// A player who gave the game's Enter another key (A) on the options page,
// reached by the stick: the Enter button presses the key the game now
// reads as Enter, so it still starts a game.
test('with Enter given another key, the Enter button still starts a game', async () => {
  const {page, log} = await openGame('', {device: {width: 844, height: 390}, isolated: true});
  const centre = await stickCentre(page);
  const flick = async (dy, times) => {
    for (let i = 0; i < times; i++) {
      await page.fingerDown(1, centre.x, centre.y);
      await page.fingerMove(1, centre.x, centre.y + dy);
      await new Promise((resolve) => setTimeout(resolve, 300));
      await page.fingerUp(1);
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
  };
  const settings = '/save/config/velsora/settings';
  await tapControl(page, button('O'), {frames: 0});
  await page.waitForFunction(() => (Module._kitWebHalts() & 2) !== 0, {timeout: 10000});
  await flick(-40, 2);  // up past Back to Controls
  await tapControl(page, button('Enter'), {frames: 0});
  await flick(40, 4);  // down from Up to Enter
  await tapControl(page, button('Enter'), {frames: 0});
  await tapKey(page, 'a');
  await page.waitForFunction((file) => {
    try {
      return /^key-enter=A$/m.test(new TextDecoder().decode(Module.FS.readFile(file)));
    } catch {
      return false;
    }
  }, {timeout: 10000}, settings);
  // Out of the controls page, then out of the options page.
  await tapControl(page, button('O'), {frames: 0});
  await tapControl(page, button('O'), {frames: 0});
  await page.waitForFunction(() => Module._kitWebHalts() === 0, {timeout: 10000});
  const before = await fileIn(page, '/save/last-game.replay');
  await tapControl(page, button('Enter'));
  const verdict = verifyReplay(await nextLastGame(page, before));
  assert.equal(verdict.matched, true, JSON.stringify(verdict));
  assert.equal(verdict.games.length, 1, 'the Enter button started a game');
  assert.deepEqual(log.errors, []);
  await page.close();
});

// Once a service worker of the page at `page`'s address is active: the
// names of the page's caches, sorted.
async function keptBuild(page) {
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration?.active?.state === 'activated';
  }, {timeout: 60000});
  return {caches: (await page.evaluate(async () => (await caches.keys()).filter((name) =>
    name.startsWith('velsora ')))).sort()};
}

// A game on EXTREME, standing still, to its end, and its score stored in
// IndexedDB: the ranking the page keeps.
async function playAGame(page) {
  for (let i = 0; i < 3; i++) await pressKey(page, 'ArrowRight');
  const writes = await page.evaluate(() => Module.velsoraStorage.writes);
  await pressKey(page, 'Enter');
  await waitForLastGame(page);
  await page.waitForFunction((before) => Module.velsoraStorage.persistent &&
                             Module.velsoraStorage.writes >= before + 2 && Module.velsoraStorage.failures === 0,
                             {timeout: 10000}, writes);
  return savedRanking(page);
}

// The browser finds the page installable (its manifest, icons and
// worker), and one visit keeps it: with its server gone and the browser
// offline, a reload still shows the title (the Linux build's picture) and
// plays a game whose score is saved.
test('the page installs; after one visit it starts and plays with no network', async () => {
  const site = await serveFolder(served);
  let page;
  try {
    const opened = await openGame('', {site: site.url});
    page = opened.page;
    const kept = await keptBuild(page);
    assert.deepEqual(kept.caches, [`velsora ${site.url} ${workerBuild(webBuild).id}`], 'one cache, of this build');
    const manifest = await page.send('Page.getAppManifest');
    assert.equal(manifest.url, `${site.url}manifest.webmanifest`);
    assert.deepEqual(manifest.errors, []);
    assert.deepEqual((await page.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    await site.stop();
    await page.puppeteer.setOfflineMode(true);
    await page.reload();
    await waitForFrames(page, 30);
    const differs = await canvasDiffers(page, pngDataUrl(path.join(root, 'docs/screenshots/title.png')),
                                        titleTextBoxes);
    assert.equal(differs.outside, 0, 'the title picture, as online');
    const ranking = await playAGame(page);
    const over = /^@gameover (\d+)$/m.exec(String(await fileIn(page, '/save/last-game.replay')));
    assert.ok(over && ranking.includes(Number(over[1])), `the game's score is in the ranking (${ranking})`);
    assert.deepEqual(opened.log.errors, []);
    // What the build does not hold is out of reach.
    assert.equal(await page.evaluate(() => fetch('licences/').then(() => 'reached', () => 'unreachable')),
                 'unreachable');
  } finally {
    await site.stop();
    if (page) await page.close();
  }
});

// A copy of the build in `folder` as the next version: its page.js marks
// the page (window.velsoraTestBuild), and its service worker is written by
// the build's own step for version `version`.
function nextBuild(folder, version) {
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-next-build-'));
  const names = Object.keys(workerBuild(folder).files);
  for (const name of names) fs.copyFileSync(path.join(folder, name), path.join(next, name));
  fs.appendFileSync(path.join(next, 'page.js'), `\nwindow.velsoraTestBuild = ${JSON.stringify(version)};\n`);
  execFileSync('/usr/bin/python3', [path.join(root, 'tools/web/offline_worker.py'),
                                    path.join(root, 'web/service_worker.js'), next, version,
                                    path.join(next, 'sw.js'), ...names]);
  return next;
}

// The site serves build A, a player visits and plays a game; then it serves
// build B. A player who opens the page and has not touched it yet is moved
// to B in that visit; one who presses a key before B has arrived keeps A,
// is told, and gets B the next time the page is opened. Either way A's cache
// is gone once B has taken over, and the ranking is the one A saved.
test('a new build replaces the old one on the next visit; the ranking stays', async () => {
  const cases = [
    {name: 'untouched', touch: false},
    {name: 'a key pressed as the old build started', touch: true},
  ];
  const next = nextBuild(webBuild, '99.0.0');
  const nextId = workerBuild(next).id;
  assert.ok(nextId.startsWith('99.0.0-') && nextId !== workerBuild(webBuild).id);
  try {
    for (const c of cases) {
      const site = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-site-'));
      const serve = (folder) => {
        for (const name of fs.readdirSync(site)) fs.rmSync(path.join(site, name));
        for (const name of pageFiles(folder)) {
          if (fs.existsSync(path.join(folder, name))) fs.symlinkSync(path.join(folder, name), path.join(site, name));
        }
      };
      serve(webBuild);
      const server = await serveFolder(site);
      const tabs = [];
      try {
        const first = await openGame('', {site: server.url});
        tabs.push(first);
        const before = await keptBuild(first.page);
        const ranking = await playAGame(first.page);
        await first.page.close();

        serve(next);
        const second = await openGame('', {site: server.url, frames: 0});
        tabs.push(second);
        if (c.touch) {
          await second.page.keyboard.down('ArrowUp');
          await second.page.keyboard.up('ArrowUp');
          await second.page.waitForFunction(() => /new version/.test(document.getElementById('status').textContent),
                                            {timeout: 60000});
          assert.equal(await second.page.evaluate(() => window.velsoraTestBuild), undefined, `${c.name}: still A`);
          const waiting = (await keptBuild(second.page)).caches;
          assert.deepEqual(waiting, [...before.caches, `velsora ${server.url} ${nextId}`].sort(),
                           `${c.name}: A's cache until then, B's beside it`);
          await second.page.close();
          tabs.push(await openGame('', {site: server.url, frames: 0}));
        }
        const visit = tabs[tabs.length - 1];
        await visit.page.waitForFunction(() => window.velsoraTestBuild === '99.0.0' && window.Module &&
                                         Module.velsoraFrames > 30, {timeout: 60000});
        const after = await keptBuild(visit.page);
        assert.deepEqual(after.caches, [`velsora ${server.url} ${nextId}`],
                         `${c.name}: only B's cache is left (A's was ${before.caches})`);
        assert.deepEqual(await savedRanking(visit.page), ranking, `${c.name}: the ranking A saved`);
        for (const tab of tabs) assert.deepEqual(tab.log.errors, [], c.name);
      } finally {
        for (const tab of tabs) {
          if (!tab.page.puppeteer.isClosed()) await tab.page.close();
        }
        await server.stop();
        fs.rmSync(site, {recursive: true, force: true});
      }
    }
  } finally {
    fs.rmSync(next, {recursive: true, force: true});
  }
});
