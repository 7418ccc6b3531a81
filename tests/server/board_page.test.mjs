// The scoreboard as a visitor meets it, in Debian's headless Chromium
// driven by puppeteer-core (../web/chromium.mjs): a real
// velsora-server on 127.0.0.1 (SQLite in a temporary folder, the web build
// under /play/), real games played on their tickets' clocks and written as
// replays by zenvalo-sim, verified by the server's worker; then the board at
// / shows them, names made of markup stay text, and Watch plays a run's
// replay from the server in the web build to its end and its score.
//   VELSORA_SERVER_BUILD=build-server VELSORA_WEB_BUILD=build-web node tests/server/board_page.test.mjs
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFile} from 'node:child_process';
import {promisify} from 'node:util';
import fs from 'node:fs';
import path from 'node:path';
import {Scoreboard, simulator, sleep} from './scoreboard_harness.mjs';

const run = promisify(execFile);
const board = new Scoreboard();
const api = (...args) => board.api(...args);
const serverLog = () => board.log();
const openPage = (url) => board.openPage(url);
let baseUrl;

// A player named `name` plays `script` with the simulator on a fresh
// EXTREME ticket's clock, waits as long as the game takes to play, uploads
// the replay and waits for the worker's verdict. The run, what the replay
// recorded, and the verdict.
async function playVerifiedRun(name, script) {
  const player = await api('POST', '/api/v1/players', {body: {name}});
  assert.equal(player.status, 201, player.text);
  const ticket = await api('POST', '/api/v1/tickets',
                           {body: {difficulty: 'EXTREME', mode: 'ranked'}, token: player.json.token});
  assert.equal(ticket.status, 201, ticket.text);
  const issued = Date.now();

  const games = fs.mkdtempSync(path.join(board.folder, 'game-'));
  fs.writeFileSync(path.join(games, 'play.txt'), script);
  await run(simulator, ['--input', 'play.txt', '--ranked-clock', String(ticket.json.clock),
                        '--write-replay', 'game.replay'], {cwd: games});
  const replay = fs.readFileSync(path.join(games, 'game.replay'), 'utf8');
  const score = Number(/^@gameover (\d+)$/m.exec(replay)?.[1]);
  const passes = Number(/^@end (\d+)$/m.exec(replay)?.[1]);
  assert.ok(Number.isInteger(score) && passes > 0, `the simulator wrote a finished game:\n${replay}`);

  // No sooner after the ticket than its passes take at 60 a second.
  await sleep(Math.max(0, issued + Math.ceil(passes * 1000 / 60) + 250 - Date.now()));
  const upload = await api('POST', '/api/v1/runs',
                           {body: replay, token: player.json.token, ticket: ticket.json.ticket, type: 'text/plain'});
  assert.equal(upload.status, 202, upload.text);
  const end = Date.now() + 120000;
  let verdict;
  do {
    await sleep(250);
    verdict = await api('GET', `/api/v1/runs/${upload.json.run}`);
  } while (['queued', 'running'].includes(verdict.json?.state) && Date.now() < end);
  assert.equal(verdict.json?.state, 'verified', `${verdict.text}\n${serverLog()}`);
  assert.equal(verdict.json.score, score, 'the server\'s score is the one the game recorded');
  return {run: upload.json.run, name, score, passes, replay};
}

// The board's rows as the page shows them.
function shownRows(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#rows tr')).map((tr) => {
    const cells = tr.querySelectorAll('td');
    const links = tr.querySelectorAll('a');
    return {rank: cells[0].textContent, name: cells[1].textContent, score: cells[2].textContent,
            watch: links[0]?.getAttribute('href'), download: links[1]?.getAttribute('href'),
            markup: cells[1].children.length};
  }));
}

before(async () => {
  await board.start();
  baseUrl = board.baseUrl;
});

after(() => board.stop());

let runs = [];

test('verified runs are on the board with their names as text and the server\'s scores', {timeout: 300000}, async () => {
  // Names that are markup, each at most 16 characters: read as HTML, the
  // first would fetch /x and the second would call f(), which is no function.
  runs = await Promise.all([
    // EXTREME (one move left of EASY on a fresh title page), then left into
    // the shots; and standing still on EXTREME.
    playVerifiedRun('<img src=x>', '2\n1 Left\n1\n1 Enter\n100 Left\n300\n'),
    playVerifiedRun('<svg onload=f()>', '2\n1 Left\n1\n1 Enter\n400\n'),
  ]);

  const {page, seen} = await openPage(baseUrl);
  await page.waitForFunction(() => document.querySelectorAll('#rows tr').length > 0 && !document.getElementById('board').hidden);
  const rows = await shownRows(page);
  assert.equal(rows.length, runs.length, JSON.stringify(rows));
  const byScore = [...runs].sort((a, b) => b.score - a.score);
  for (const r of runs) {
    const replay = `/api/v1/replays/${r.run}.replay`;
    const row = rows.find((shown) => shown.download === replay);
    assert.ok(row, `run ${r.run} has a row: ${JSON.stringify(rows)}`);
    assert.equal(row.name, r.name, 'the name is shown as written');
    assert.equal(row.markup, 0, 'and nothing in it became an element');
    assert.equal(row.score, String(r.score));
    assert.ok(Number(row.rank) >= 1 && Number(row.rank) <= runs.length);
    if (r.score !== byScore[runs.length - 1].score) assert.equal(row.rank, '1', 'the higher score ranks first');
    assert.equal(row.watch, `/play/#replay=${replay}`);
  }
  assert.match(await page.evaluate(() => document.getElementById('status').textContent), /All time, EXTREME/);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#rows img, #rows svg').length), 0);
  const requested = Array.from(page.requests.values());
  assert.ok(!requested.some((url) => new URL(url).pathname === '/x'), `no image was fetched: ${requested}`);
  assert.deepEqual(seen.errors, []);
  await page.close();
});

test('Watch plays the run\'s replay from the server in the web build to its end and its score', {timeout: 300000},
     async () => {
  assert.ok(runs.length > 0, 'the test before put runs on the board');
  const watched = runs.reduce((best, r) => (r.score > best.score ? r : best));
  const {page, seen} = await openPage(baseUrl);
  await page.waitForFunction(() => document.querySelectorAll('#rows tr').length > 0);
  // Follow the row's own Watch link, as a visitor's click does.
  await page.navigated(() => page.evaluate((href) => {
    const link = Array.from(document.querySelectorAll('#rows a')).find((a) => a.getAttribute('href') === href);
    link.click();
    return true;
  }, `/play/#replay=/api/v1/replays/${watched.run}.replay`));
  assert.equal(await page.evaluate(() => location.pathname + location.hash),
               `/play/#replay=/api/v1/replays/${watched.run}.replay`);
  // The page fetches the replay before it starts the game.
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.match(await page.evaluate(() => document.getElementById('status').textContent), /Watching a replay/);

  // The game says when the replay's last pass has run; by then the watched
  // game's over is saved in the replay's private folder.
  const end = Date.now() + 120000;
  while (!seen.lines.some((line) => line.includes('the replay has ended')) && Date.now() < end) await sleep(100);
  assert.ok(seen.lines.some((line) => line.includes('the replay has ended')), seen.lines.join('\n'));
  const frames = await page.evaluate(() => Module.velsoraFrames);
  assert.ok(frames >= watched.passes, `the page ran ${frames} passes of the replay's ${watched.passes}`);
  const table = await page.evaluate(() => {
    for (const name of Module.FS.readdir('/tmp')) {
      if (!name.startsWith('velsora-replay-')) continue;
      try {
        return Array.from(Module.FS.readFile('/tmp/' + name + '/data.dat'));
      } catch {
        // not this one
      }
    }
    return null;
  });
  assert.ok(table, 'the watched game saved its ranking in the replay\'s folder');
  const bytes = Buffer.from(table);
  const scores = [];
  for (let i = 0; i + 4 <= bytes.length; i += 4) scores.push(bytes.readInt32LE(i));
  assert.equal(scores[0], watched.score, `the watched game ended on the server's score (table ${scores})`);
  const recorded = /^@ranking (.*)$/m.exec(watched.replay)[1].split(' ').map(Number);
  assert.deepEqual(scores, recorded, 'the web build ends with the ranking the replay recorded');
  assert.deepEqual(seen.errors, []);
  await page.close();
});
