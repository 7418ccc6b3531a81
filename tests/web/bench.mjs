// The web build's figures for docs/benchmarks.md, measured in Debian's
// headless Chromium: the page's download size (gzip), page load to the first
// title frame, and the 300-object play frame (bench/kit_frame_bench.cpp built
// as a page) against the native kit_frame_bench's figure given on the
// command line.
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
  const firstFrames = [];
  for (let i = 0; i < loads; i++) {
    const {browser, profile} = await launch();
    const page = await browser.newPage();
    await page.goto(base, {waitUntil: 'load'});
    await page.waitForFunction(() => window.Module && Module.velsoraFirstFrameMs !== undefined, {timeout: 60000});
    firstFrames.push(await page.evaluate(() => Module.velsoraFirstFrameMs));
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log(`first_title_frame_ms_median=${median(firstFrames).toFixed(0)} runs=${firstFrames.map((v) =>
    v.toFixed(0)).join(',')}`);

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
      const startMetrics = await session.send('Performance.getMetrics');
      await Promise.race([finished, new Promise((r) => setTimeout(r, 120000))]);
      const endMetrics = await session.send('Performance.getMetrics');
      const metric = (m, name) => m.metrics.find((x) => x.name === name)?.value ?? 0;
      const taskSeconds = metric(endMetrics, 'TaskDuration') - metric(startMetrics, 'TaskDuration');
      const text = lines.join(' ');
      const frame = Number(/frame_cpu_median_us=([\d.]+)/.exec(text)?.[1]);
      const frames = Number(/frames=(\d+)/.exec(text)?.[1]);
      runs.push({frame, taskPerFrame: (taskSeconds * 1e6) / (frames + 30)});
      console.log(`play_run ${i}: ${lines.filter((l) => /=/.test(l)).join(' | ')} task_us_per_frame=${
        ((taskSeconds * 1e6) / (frames + 30)).toFixed(1)}`);
      await browser.close();
      fs.rmSync(profile, {recursive: true, force: true});
    }
    const frame = median(runs.map((r) => r.frame));
    const task = median(runs.map((r) => r.taskPerFrame));
    console.log(`play_frame_median_us=${frame.toFixed(1)} main_thread_task_us_per_frame=${task.toFixed(1)}` +
                (nativeFrameUs ? ` native_us=${nativeFrameUs} ratio=${(frame / nativeFrameUs).toFixed(2)}` : ''));
  }
} finally {
  server.kill();
}
