// Ranked play in the web build as a player meets it, in Debian's headless
// Chromium: the page served by a real velsora-server on 127.0.0.1 (SQLite
// in a temporary folder, the web build under /play/) takes that server as
// its scoreboard; with a name set, R on the title page registers it, plays
// EXTREME on the ticket's clock (standing still ends it), uploads the game
// through the browser's fetch and shows the verdict with the board's rank.
// The run is checked on the server and its replay on the Linux simulator;
// the token is kept in the browser's storage across a reload, used again,
// and never shown. A scoreboard that never answers or answers too much
// costs R its time limit and never a frame, and a free game is played
// instead; a game whose upload finds the server gone waits in the
// browser's storage and is sent at the next start; with the server gone, R
// says why and a free game is played.
//   VELSORA_SERVER_BUILD=build-server VELSORA_WEB_BUILD=build-web node tests/server/ranked_page.test.mjs
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {promisify} from 'node:util';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {Scoreboard, simulator, sleep} from './scoreboard_harness.mjs';
import {fileIn, pressKey, waitForFrames} from '../web/game_page.mjs';

const run = promisify(execFile);
const board = new Scoreboard();
const name = 'Web Player';
// The program's settings and token in the page (XDG_CONFIG_HOME is
// /save/config there), and its outbox beside data.dat.
const settingsFile = '/save/config/velsora/settings';
const tokenFile = '/save/config/velsora/scoreboard-token';
const outbox = '/save/outbox';

before(() => board.start());
after(() => board.stop());

// The games waiting in the outbox, by name.
function waiting(page) {
  return page.evaluate((folder) => {
    try {
      return Module.FS.readdir(folder).filter((n) => n.endsWith('.upload'));
    } catch {
      return [];
    }
  }, outbox);
}

// Whether the browser's storage holds a record of `file` (web/storage.js
// keeps the save folder in IndexedDB as IDBFS lays it out).
function storedInBrowser(page, file) {
  return page.evaluate((wanted) => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/save');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const database = opening.result;
      const reading = database.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').count(wanted);
      reading.onsuccess = () => {
        database.close();
        resolve(reading.result > 0);
      };
      reading.onerror = () => reject(reading.error);
    };
  }), file);
}

// Until `file` is in the browser's storage, or is not.
async function untilStored(page, file, wanted) {
  for (const end = Date.now() + 10000; (await storedInBrowser(page, file)) !== wanted;) {
    assert.ok(Date.now() < end, `${file} ${wanted ? 'is not' : 'is still'} in the browser's storage`);
    await sleep(100);
  }
}

// The first of the program's lines from `from` on that says how a ranked
// game ended (or that none could start), once one has come.
async function rankedOutcome(seen, from, timeout = 150000) {
  const ends = /ranked game verified: |ranked game refused|ranked game not |no ranked game|was refused/;
  const end = Date.now() + timeout;
  for (;;) {
    const line = seen.lines.slice(from).find((l) => ends.test(l));
    if (line || Date.now() >= end) return line ?? '';
    await sleep(200);
  }
}

// The answer to the page's last request to `route`, as the browser got it.
async function answerTo(page, route) {
  const asked = page.asked.filter((request) => new URL(request.url()).pathname === route);
  assert.ok(asked.length > 0, `the page asked for ${route}`);
  return JSON.parse(await asked[asked.length - 1].response().text());
}

// R on EXTREME (one to the left of a fresh title's EASY), then the outcome.
async function rankedGame(page, seen) {
  const from = seen.lines.length;
  await pressKey(page, 'ArrowLeft');
  await pressKey(page, 'r');
  return {from, outcome: await rankedOutcome(seen, from)};
}

let page;
let seen;

test('the page its scoreboard serves plays ranked there: verified with its rank, the replay verifies on Linux, the ' +
     'token kept unseen across a reload', {timeout: 600000}, async () => {
  ({page, seen} = await board.openPage(new URL('play/', board.baseUrl).href));
  await waitForFrames(page, 30);
  const origin = new URL(board.baseUrl).origin;
  // A name, as the options page would write it; the server's address is
  // left to the page's default.
  await page.evaluate((file, text) => {
    Module.FS.mkdirTree(file.slice(0, file.lastIndexOf('/')));
    Module.FS.writeFile(file, text);
    Module.kitFileSaved(file);
  }, settingsFile, `player-name=${name}\n`);
  await page.waitForFunction(() => Module.velsoraStorage.writes > 0 && Module.velsoraStorage.failures === 0,
                             {timeout: 10000});
  await page.reload();
  await waitForFrames(page, 30);

  const first = await rankedGame(page, seen);
  const said = seen.lines.slice(first.from);
  assert.match(first.outcome, /ranked game verified: \d+ on EXTREME, rank 1 on the board/,
               `${said.join('\n')}\n${board.log()}`);
  assert.ok(said.some((l) => l.includes(`ranked game on EXTREME: asking ${origin} for a ticket`)), said.join('\n'));
  assert.ok(said.includes('zenvalo: ranked game on EXTREME'), said.join('\n'));
  assert.ok(said.some((l) => l.includes('ranked game over: sending it to the scoreboard')), said.join('\n'));
  const score = Number(/verified: (\d+)/.exec(first.outcome)[1]);

  // The run on the server: verified, first on the board under the name,
  // the very replay the page recorded.
  const replay = await fileIn(page, '/save/last-game.replay');
  assert.ok(replay, 'the game over wrote the last game\'s replay');
  assert.equal(Number(/^@gameover (\d+)$/m.exec(replay.toString())?.[1]), score);
  const shown = await board.api('GET', '/api/v1/boards/EXTREME?mode=ranked');
  assert.equal(shown.status, 200, shown.text);
  const row = shown.json.rows[0];
  assert.deepEqual([row.rank, row.name, row.score], [1, name, score], shown.text);
  const verdict = await board.api('GET', `/api/v1/runs/${row.run}`);
  assert.equal(verdict.json.state, 'verified', verdict.text);
  const stored = await fetch(new URL(`/api/v1/replays/${row.run}.replay`, board.baseUrl));
  assert.ok(Buffer.from(await stored.arrayBuffer()).equals(replay), 'the server keeps the replay the page recorded');

  // The same replay on the Linux simulator, on the ticket's clock as the
  // browser received it.
  const ticket = await answerTo(page, '/api/v1/tickets');
  const games = fs.mkdtempSync(path.join(board.folder, 'web-game-'));
  fs.writeFileSync(path.join(games, 'web.replay'), replay);
  // Kept for the check of every build's replays on every simulator
  // (tools/server/cross-verify.sh), when the test command names a folder.
  if (process.env.VELSORA_RANKED_REPLAYS) {
    fs.mkdirSync(process.env.VELSORA_RANKED_REPLAYS, {recursive: true});
    fs.writeFileSync(path.join(process.env.VELSORA_RANKED_REPLAYS, 'web.replay'), replay);
  }
  const {stdout} = await run(simulator, ['--verify', 'web.replay', '--json', '--ranked-clock', String(ticket.clock)],
                             {cwd: games});
  const report = JSON.parse(stdout);
  assert.equal(report.matched, true, stdout);
  assert.equal(report.rankedClock?.follows, true, stdout);
  assert.equal(report.games.length, 1, stdout);
  assert.equal(report.games[0].score, score, stdout);

  // The token: in its own file in the browser's storage, in no line the
  // program said nor in the replay; the sent game left the outbox, in the
  // storage too.
  // One line: the token, the server that gave it and the name.
  const token = (await fileIn(page, tokenFile))?.toString();
  assert.equal(token, token && `${token.slice(0, 32)} ${board.baseUrl.replace(/\/$/, '')} Web Player\n`);
  assert.match(token, /^[0-9a-f]{32} /);
  const secret = token.slice(0, 32);
  assert.equal((await answerTo(page, '/api/v1/players')).token, secret, 'the token the server gave');
  assert.ok(!seen.lines.some((l) => l.includes(secret)), 'the token is never said');
  assert.ok(!replay.toString().includes(secret));
  // The sent game's file went from the outbox, and from the browser's
  // storage too.
  assert.deepEqual(await waiting(page), []);
  const uploadName = `${outbox}/${ticket.ticket}.upload`;
  await untilStored(page, uploadName, false);
  assert.equal(await page.evaluate(() => Module.velsoraStorage.failures), 0);

  // After a reload the token is read back and used: a second ranked game
  // asks for no new registration (the name is taken by now, so one would
  // be refused), and nothing from the first is sent again.
  await page.reload();
  await waitForFrames(page, 30);
  assert.equal((await fileIn(page, tokenFile))?.toString(), token, 'the token is kept over a reload');
  assert.deepEqual(await waiting(page), [], 'the sent game is gone from the storage too');
  const registrations = () => Array.from(page.requests.values()).filter((u) => u.endsWith('/api/v1/players')).length;
  const registered = registrations();
  const second = await rankedGame(page, seen);
  assert.match(second.outcome, /ranked game verified: \d+ on EXTREME/,
               `${seen.lines.slice(second.from).join('\n')}\n${board.log()}`);
  assert.equal(registrations(), registered, 'no second registration');
  assert.ok(!seen.lines.some((l) => l.includes(secret)), 'the token is never said');
  // The board shows a player's best run; the second is on the server as
  // its upload's answer named it.
  const uploaded = await answerTo(page, '/api/v1/runs');
  assert.notEqual(uploaded.run, row.run);
  const secondVerdict = await board.api('GET', `/api/v1/runs/${uploaded.run}`);
  assert.equal(secondVerdict.json.state, 'verified', secondVerdict.text);
  assert.deepEqual(seen.errors, []);
});

// Until the free game R started instead has ended (standing still on
// EXTREME) and written the last game's replay over `before`.
async function freeGameOver(page, before) {
  await page.waitForFunction((old) => {
    try {
      const now = Module.FS.readFile('/save/last-game.replay');
      return now.length !== old.length || now.some((b, i) => b !== old[i]);
    } catch {
      return false;
    }
  }, {timeout: 120000, polling: 200}, Array.from(before));
  await waitForFrames(page, 10);
}

// The settings file with `lines`, stored, and the page started again on it.
async function restartWith(page, lines) {
  const written = await page.evaluate((file, text) => {
    const before = Module.velsoraStorage.writes;
    Module.FS.writeFile(file, text);
    Module.kitFileSaved(file);
    return before;
  }, settingsFile, lines.join('\n') + '\n');
  await page.waitForFunction((before) => Module.velsoraStorage.writes > before, {timeout: 10000}, written);
  await page.reload();
  await waitForFrames(page, 30);
}

test('a scoreboard that never answers, or answers too much, costs R its time limit and no frame', {timeout: 300000},
     async () => {
  assert.ok(page, 'the test before opened the page');
  // Another origin, which allows the page's: the browser asks it first.
  const origin = new URL(board.baseUrl).origin;
  let mode = 'stall';
  const held = [];
  const other = http.createServer((req, res) => {
    const allow = {'Access-Control-Allow-Origin': origin,
                   'Access-Control-Allow-Headers': 'Authorization, Content-Type, X-Velsora-Ticket'};
    if (req.method === 'OPTIONS') {
      res.writeHead(204, allow);
      res.end();
    } else if (mode === 'stall') {
      held.push(res);
    } else {
      // 2 MiB in pieces, with no length said first.
      res.writeHead(201, {...allow, 'Content-Type': 'application/json'});
      const piece = 'x'.repeat(64 * 1024);
      let sent = 0;
      const more = () => {
        while (sent < 32 && res.write(piece)) sent++;
        if (sent < 32) res.once('drain', more);
        else res.end();
      };
      res.on('error', () => {});
      more();
    }
  });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  try {
    await restartWith(page, [`player-name=${name}`, `scoreboard-server=http://127.0.0.1:${other.address().port}`]);
    for (const c of [{mode: 'stall', said: /no ranked game \(no answer within 10 s\): a free game/},
                     {mode: 'large', said: /no ranked game \(the answer is larger than 1048576 bytes\): a free game/}]) {
      mode = c.mode;
      const before = await fileIn(page, '/save/last-game.replay');
      const from = seen.lines.length;
      await pressKey(page, 'r');
      // The game runs its frames while the request waits: the longest time
      // the frame count stood still until the outcome came.
      let frames = await page.evaluate(() => Module.velsoraFrames);
      let movedAt = Date.now();
      let longest = 0;
      let outcome = '';
      for (const end = Date.now() + 60000; !outcome && Date.now() < end;) {
        await sleep(100);
        const now = await page.evaluate(() => Module.velsoraFrames);
        if (now !== frames) {
          frames = now;
          movedAt = Date.now();
        }
        longest = Math.max(longest, Date.now() - movedAt);
        outcome = await rankedOutcome(seen, from, 0);
      }
      assert.match(outcome, c.said, seen.lines.slice(from).join('\n'));
      assert.ok(longest < 3000, `the frames stood still for ${longest} ms while the request waited`);
      await freeGameOver(page, before);
      await pressKey(page, 'Enter');
      await waitForFrames(page, 10);
    }
    assert.deepEqual(await waiting(page), []);
  } finally {
    for (const res of held) res.destroy();
    other.closeAllConnections();
    await new Promise((resolve) => other.close(resolve));
  }
  // Back to the page's own scoreboard.
  await restartWith(page, [`player-name=${name}`]);
});

test('a ranked game whose upload finds the scoreboard gone waits in the browser\'s storage and is sent at the ' +
     'next start', {timeout: 300000}, async () => {
  assert.ok(page, 'the test before opened the page');
  const listen = `127.0.0.1:${new URL(board.baseUrl).port}`;
  const from = seen.lines.length;
  await pressKey(page, 'ArrowLeft');
  await pressKey(page, 'r');
  // The game runs on its ticket; the server goes before its game over.
  for (const end = Date.now() + 60000; !seen.lines.slice(from).includes('zenvalo: ranked game on EXTREME');) {
    assert.ok(Date.now() < end, `no ranked game started:\n${seen.lines.slice(from).join('\n')}`);
    await sleep(50);
  }
  await board.stopServer('SIGKILL');
  const outcome = await rankedOutcome(seen, from, 60000);
  assert.match(outcome, /ranked game not sent \(trying again in 15 s\): cannot reach the server/,
               seen.lines.slice(from).join('\n'));
  const kept = await waiting(page);
  assert.equal(kept.length, 1, 'the game waits in the outbox');
  await untilStored(page, `${outbox}/${kept[0]}`, true);

  // The server back where it was, and the page started again: the game
  // comes out of the browser's storage and is sent.
  await board.startServer(listen);
  const again = seen.lines.length;
  await page.reload();
  await waitForFrames(page, 30);
  const sent = await rankedOutcome(seen, again);
  assert.match(sent, /ranked game verified: \d+ on EXTREME/, `${seen.lines.slice(again).join('\n')}\n${board.log()}`);
  assert.deepEqual(await waiting(page), []);
  await untilStored(page, `${outbox}/${kept[0]}`, false);
});

test('with the scoreboard gone, R says why and plays a free game', {timeout: 300000}, async () => {
  assert.ok(page, 'the test before opened the page');
  await board.stopServer();
  const before = await fileIn(page, '/save/last-game.replay');
  const errorsBefore = seen.errors.length;
  const from = seen.lines.length;
  await pressKey(page, 'ArrowLeft');
  await pressKey(page, 'r');
  const outcome = await rankedOutcome(seen, from, 30000);
  assert.match(outcome, /no ranked game \(cannot reach the server .*\): a free game/, seen.lines.slice(from).join('\n'));
  await freeGameOver(page, before);
  const said = seen.lines.slice(from);
  assert.ok(!said.some((l) => l.includes('ranked game over')), said.join('\n'));
  assert.deepEqual(await waiting(page), [], 'a free game waits for no upload');
  // The browser's own words for the refused connection are all that went
  // wrong.
  const errors = seen.errors.slice(errorsBefore);
  assert.ok(errors.every((e) => e.includes('/api/v1/tickets') || e.includes('ERR_CONNECTION_REFUSED')),
            errors.join('\n'));
  await page.close();
});
