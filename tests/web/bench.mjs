// The web build's figures for docs/benchmarks.md, measured in Debian's
// headless Chromium: the page's download size (gzip), page load to the first
// title frame with an empty cache (cold: a new profile) and with the page
// seen once before (warm: the same browser loads it again), and the
// 300-object play frame (bench/kit_frame_bench.cpp built as a page) as the
// CPU time of every Chromium process (browser, renderer, GPU, utilities) per
// frame, against the native kit_frame_bench's figure given on the command
// line.
//   node bench.mjs WEB-BUILD [NATIVE-FRAME-US]
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {launchChromium} from './chromium.mjs';

const webBuild = path.resolve(process.argv[2] ?? 'build-web');
const nativeFrameUs = process.argv[3] ? Number(process.argv[3]) : null;
const loads = Number(process.env.BENCH_PAGE_LOADS ?? 5);

const pageFiles = ['index.html', 'page.js', 'page.css', 'zenvalo.js', 'zenvalo.wasm', 'zenvalo.data'];
let raw = 0;
let packed = 0;
for (const name of pageFiles) {
  const bytes = fs.readFileSync(path.join(webBuild, name));
  raw += bytes.length;
  packed += zlib.gzipSync(bytes, {level: 9}).length;
  console.log(`size ${name} ${bytes.length} gzip ${zlib.gzipSync(bytes, {level: 9}).length}`);
}
console.log(`download_bytes=${raw} download_gzip_bytes=${packed}`);

const port = 18000 + Math.floor(Math.random() * 1000);
const server = spawn('/usr/bin/python3', ['-m', 'http.server', '--bind', '127.0.0.1', '--directory', webBuild,
                                          String(port)], {stdio: 'ignore'});
await new Promise((r) => setTimeout(r, 1000));
const base = `http://127.0.0.1:${port}/`;

// User and system CPU of a process and all its descendants, by pid, in
// microseconds (/proc; the clock ticks are 100 a second on Linux).
function processTreeCpu(rootPid) {
  const parents = new Map();
  const times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;  // gone meanwhile
    }
    // The command name may hold spaces: the fields after it are counted
    // from its closing bracket.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) * 1e4);
  }
  const inTree = (pid) => {
    for (let at = pid; at > 1; at = parents.get(at) ?? 0) if (at === rootPid) return true;
    return false;
  };
  const tree = new Map();
  for (const [pid, us] of times) if (inTree(pid)) tree.set(pid, us);
  return tree;
}

// CPU the tree spent between two snapshots; a process started meanwhile
// counts from zero, one that ended is lost (none ends during a run).
function cpuBetween(before, after) {
  let sum = 0;
  for (const [pid, us] of after) sum += us - (before.get(pid) ?? 0);
  return sum;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-bench-'));
  const browser = await launchChromium({
    executablePath: process.env.VELSORA_CHROMIUM ?? '/usr/bin/chromium', userDataDir: profile,
    viewport: {width: 1280, height: 800},
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  return {browser, profile};
}

try {
  // Page load to first title frame: a new browser (empty cache and storage)
  // each time, from navigation start to the first frame wait, which comes
  // right after the first title picture is presented.
  // The warm load is the same browser's second visit: the files come from
  // its cache and the WebAssembly's compiled code from its code cache.
  const firstFrames = [];
  const warmFrames = [];
  const firstFrame = async (page) => {
    await page.goto(base, {waitUntil: 'load'});
    await page.waitForFunction(() => window.Module && Module.velsoraFirstFrameMs !== undefined, {timeout: 60000});
    return page.evaluate(() => Module.velsoraFirstFrameMs);
  };
  for (let i = 0; i < loads; i++) {
    const {browser, profile} = await launch();
    const page = await browser.newPage();
    firstFrames.push(await firstFrame(page));
    await page.close();
    // Chromium writes the compiled code to its cache a moment after the
    // module was compiled.
    await sleep(1500);
    const again = await browser.newPage();
    warmFrames.push(await firstFrame(again));
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  const runs = (values) => values.map((v) => v.toFixed(0)).join(',');
  console.log(`first_title_frame_ms_median=${median(firstFrames).toFixed(0)} runs=${runs(firstFrames)}`);
  console.log(`first_title_frame_warm_ms_median=${median(warmFrames).toFixed(0)} runs=${runs(warmFrames)}`);

  // The play frame: the benchmark page prints its own figures when done.
  if (fs.existsSync(path.join(webBuild, 'kit_frame_bench.html'))) {
    const runs = [];
    for (let i = 0; i < 3; i++) {
      const {browser, profile} = await launch();
      const page = await browser.newPage();
      const session = await page.createCDPSession();
      await session.send('Performance.enable');
      const lines = [];
      let done;
      const finished = new Promise((r) => (done = r));
      page.on('console', (message) => {
        lines.push(message.text());
        if (message.text().startsWith('picture=')) done();
      });
      await page.goto(base + 'kit_frame_bench.html', {waitUntil: 'load'});
      // Every Chromium process over a stretch of the steady field (past
      // the benchmark's warm-up), with nothing asked of the page meanwhile.
      await page.waitForFunction(() => window.Module && Module.velsoraFrames >= 60, {timeout: 60000, polling: 100});
      const startMetrics = await session.send('Performance.getMetrics');
      const cpuBefore = processTreeCpu(browser.child.pid);
      const framesBefore = await page.evaluate(() => Module.velsoraFrames);
      await sleep(3000);
      const cpuAfter = processTreeCpu(browser.child.pid);
      const framesAfter = await page.evaluate(() => Module.velsoraFrames);
      const endMetrics = await session.send('Performance.getMetrics');
      const allUsPerFrame = cpuBetween(cpuBefore, cpuAfter) / (framesAfter - framesBefore);
      await Promise.race([finished, new Promise((r) => setTimeout(r, 120000))]);
      const metric = (m, name) => m.metrics.find((x) => x.name === name)?.value ?? 0;
      const taskSeconds = metric(endMetrics, 'TaskDuration') - metric(startMetrics, 'TaskDuration');
      const text = lines.join(' ');
      const frame = Number(/frame_cpu_median_us=([\d.]+)/.exec(text)?.[1]);
      const taskPerFrame = (taskSeconds * 1e6) / (framesAfter - framesBefore);
      runs.push({frame, taskPerFrame, allUsPerFrame});
      console.log(`play_run ${i}: ${lines.filter((l) => /=/.test(l)).join(' | ')} main_thread_task_us_per_frame=${
        taskPerFrame.toFixed(1)} all_processes_cpu_us_per_frame=${allUsPerFrame.toFixed(1)} frames=${
        framesAfter - framesBefore}`);
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    }
    const frame = median(runs.map((r) => r.frame));
    const task = median(runs.map((r) => r.taskPerFrame));
    const all = median(runs.map((r) => r.allUsPerFrame));
    console.log(`play_frame_median_us=${frame.toFixed(1)} main_thread_task_us_per_frame=${task.toFixed(1)} ` +
                `all_processes_cpu_us_per_frame=${all.toFixed(1)}` +
                (nativeFrameUs ? ` native_us=${nativeFrameUs} ratio=${(all / nativeFrameUs).toFixed(2)}` : ''));
  }
} finally {
  server.kill();
}
