// What the scoreboard's page tests share: a velsora-server of the build on
// 127.0.0.1 (SQLite in the test's temporary folder, the web build under
// /play/, one worker), its log, its API as a client calls it, and Debian's
// headless Chromium (../web/chromium.mjs) with a profile of its own.
// Whatever ends the test's process, nothing it started outlives it, nor its
// folders.
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {launchChromium} from '../web/chromium.mjs';

export const serverBuild = path.resolve(process.env.VELSORA_SERVER_BUILD ?? 'build-server');
export const webBuild = path.resolve(process.env.VELSORA_WEB_BUILD ?? 'build-web');
export const simulator = path.join(serverBuild, 'tools/sim/zenvalo-sim');
const chromium = process.env.VELSORA_CHROMIUM ?? '/usr/bin/chromium';
const serverProgram = path.join(serverBuild, 'server/velsora-server');

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export class Scoreboard {
  constructor() {
    this.folder = null;  // the database, the server's log, what a test keeps
    this.profile = null;
    this.server = null;
    this.serverExited = null;
    this.baseUrl = null;
    this.browser = null;
    const killChildren = () => this.kill();
    process.on('exit', killChildren);
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
      process.on(signal, () => {
        killChildren();
        process.exit(128 + os.constants.signals[signal]);
      });
    }
  }

  // The folders, the server (on a port of its own choosing) and the browser.
  async start() {
    for (const file of [serverProgram, simulator, path.join(webBuild, 'index.html'),
                        path.join(webBuild, 'zenvalo.wasm')]) {
      assert.ok(fs.existsSync(file), `${file} is missing: build the server and the web page first`);
    }
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-board-'));
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velsora-chromium-'));
    this.baseUrl = await this.startServer();
    this.browser = await launchChromium({
      executablePath: chromium,
      userDataDir: this.profile,
      viewport: {width: 1280, height: 900, deviceScaleFactor: 1},
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
             '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required'],
    });
  }

  // Starts velsora-server on `listen`; resolves with its address once it
  // says it listens.
  startServer(listen = '127.0.0.1:0') {
    const log = fs.openSync(path.join(this.folder, 'server.log'), 'a');
    const server = this.server = spawn(serverProgram, [
      'serve', '--listen', listen, '--db', `sqlite:${path.join(this.folder, 'scores.sqlite')}`,
      '--web', webBuild, '--workers', '1'],
    {cwd: this.folder, env: {...process.env, XDG_DATA_HOME: this.folder}, stdio: ['ignore', 'pipe', log]});
    fs.closeSync(log);
    this.serverExited = new Promise((resolve) => server.on('exit', resolve));
    return new Promise((resolve, reject) => {
      let said = '';
      const timer = setTimeout(() => reject(new Error(`the server did not start: ${said}${this.log()}`)), 30000);
      server.stdout.on('data', (chunk) => {
        said += chunk;
        const listening = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(said);
        if (listening) {
          clearTimeout(timer);
          resolve(listening[1]);
        }
      });
      server.on('exit', (code, signal) => {
        clearTimeout(timer);
        reject(new Error(`the server ended at start (${signal ?? code}): ${this.log()}`));
      });
    });
  }

  log() {
    try {
      return fs.readFileSync(path.join(this.folder, 'server.log'), 'utf8');
    } catch {
      return '';
    }
  }

  // SIGTERM lets it finish what it is answering; SIGKILL takes it away at
  // once, as a crash or a pulled cable does.
  async stopServer(signal = 'SIGTERM') {
    const server = this.server;
    if (!server || server.exitCode !== null || server.signalCode !== null) return;
    server.kill(signal);
    const timer = setTimeout(() => server.kill('SIGKILL'), 10000);
    await this.serverExited;
    clearTimeout(timer);
  }

  // Everything in order, when the test's after hook gets to run.
  async stop() {
    try {
      if (this.browser) await this.browser.close();
    } finally {
      await this.stopServer();
      for (const made of [this.folder, this.profile]) {
        if (made) fs.rmSync(made, {recursive: true, force: true});
      }
    }
  }

  // At once, whatever state things are in.
  kill() {
    const {server, browser} = this;
    if (server && server.exitCode === null && server.signalCode === null) server.kill('SIGKILL');
    if (browser && browser.child.exitCode === null && browser.child.signalCode === null) browser.child.kill('SIGKILL');
    for (const made of [this.folder, this.profile]) {
      if (made) fs.rmSync(made, {recursive: true, force: true, maxRetries: 3});
    }
  }

  async api(method, route, {body, token, ticket, type = 'application/json'} = {}) {
    const headers = {'Content-Type': type};
    if (token) headers.Authorization = `Bearer ${token}`;
    if (ticket) headers['X-Velsora-Ticket'] = ticket;
    const response = await fetch(new URL(route, this.baseUrl), {
      method, headers, body: typeof body === 'string' || body === undefined ? body : JSON.stringify(body)});
    const text = await response.text();
    let json = null;
    try {
      json = JSON.parse(text);
    } catch {
      // not JSON
    }
    return {status: response.status, json, text};
  }

  // A page with everything it says to the console and its errors kept
  // (page.requests holds what it asked for).
  async openPage(url) {
    const page = await this.browser.newPage();
    const seen = {errors: [], lines: []};
    page.on('console', (message) => {
      seen.lines.push(message.text());
      if (message.type() === 'error') seen.errors.push(message.text());
    });
    page.on('pageerror', (error) => seen.errors.push(String(error)));
    page.on('requestfailed', (request) => seen.errors.push(`request failed: ${request.url()}`));
    await page.goto(url);
    return {page, seen};
  }
}
