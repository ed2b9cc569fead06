// What the browser tests share: a Kestrava server started in a temporary working directory
// (with a recording fake xdg-open and a fake zenity first on PATH), a small catalogue of real
// clips made with ffmpeg, and Chromium from PATH driven by playwright-core.
//
// The server is build/kestrava (or $KESTRAVA_BIN). KESTRAVA_E2E_TARGET=mock runs the same
// tests against mock_server.mjs instead, for work on the page while the server is not at hand.
import { spawn, spawnSync } from 'node:child_process';
import { accessSync, constants, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import { createMockServer } from './mock_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const REPO = resolve(here, '../..');
export const OUTPUT = join(here, 'output');
const CLIP_CACHE = join(OUTPUT, 'clips');

/** The clips of the test catalogue: folder below videos/, file name, ffmpeg source. */
export const CLIPS = [
  { dir: '旅行', name: '夏の海.mp4', source: 'testsrc=size=320x180:rate=10:duration=3' },
  { dir: '旅行/2024', name: 'city_walk.mkv', source: 'testsrc2=size=320x180:rate=10:duration=4' },
  { dir: '仕事', name: '会議の記録.mp4', source: 'mandelbrot=size=320x180:rate=10,trim=duration=2' },
  { dir: '', name: 'Life Game.mov', source: 'life=size=320x180:rate=10:mold=10:ratio=0.3,trim=duration=5' },
];

function onPath(name) {
  for (const dir of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(dir, name);
    try { accessSync(candidate, constants.X_OK); if (statSync(candidate).isFile()) return candidate; } catch { /* next */ }
  }
  return null;
}

export function findChromium() {
  const found = onPath('chromium') ?? onPath('chromium-browser');
  if (!found) throw new Error('chromium was not found on PATH (Debian package "chromium")');
  return found;
}

/** Chromium from PATH; its sandbox is switched off only when running as root, where it cannot start. */
export function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

/** Makes the clips once per checkout (output/ is not tracked) and copies them into `videos`. */
function layClips(videos) {
  mkdirSync(CLIP_CACHE, { recursive: true });
  CLIPS.forEach((clip, i) => {
    const cached = join(CLIP_CACHE, `${i}-${clip.name}`);
    if (!existsSync(cached)) {
      const made = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', clip.source,
        '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', cached], { encoding: 'utf8' });
      if (made.status !== 0) throw new Error(`ffmpeg could not make ${clip.name}: ${made.stderr || made.error}`);
    }
    const target = join(videos, clip.dir, clip.name);
    mkdirSync(dirname(target), { recursive: true });
    cpSync(cached, target);
  });
}

/** Fakes first on PATH: xdg-open records its argument; zenity "chooses" $work/videos/追加フォルダ. */
function layFakes(work) {
  const bin = join(work, 'bin');
  mkdirSync(bin);
  writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> '${join(work, 'xdg-open.log')}'\nexit 0\n`);
  writeFileSync(join(bin, 'zenity'), `#!/bin/sh\nprintf '%s\\n' '${join(work, 'videos', '追加フォルダ')}'\nexit 0\n`);
  for (const name of ['xdg-open', 'zenity']) chmodSync(join(bin, name), 0o755);
  return bin;
}

function serverCommand(work) {
  if (process.env.KESTRAVA_E2E_TARGET === 'mock') {
    return [process.execPath, [join(here, 'mock_server.mjs'), '--count', '0', '--workdir', work]];
  }
  const bin = process.env.KESTRAVA_BIN ?? join(REPO, 'build', 'kestrava');
  if (!existsSync(bin)) throw new Error(`the server ${bin} does not exist; build it first`);
  return [bin, []];
}

/**
 * Starts a server in a fresh working directory holding frontend/ and videos/ (the clips).
 * Returns { url, work, videos, process, get, post, logs, waitForLog, xdgCalls, stop }.
 */
export async function startKestrava() {
  const work = mkdtempSync(join(tmpdir(), 'kestrava-e2e-'));
  cpSync(join(REPO, 'frontend'), join(work, 'frontend'), { recursive: true });
  const videos = join(work, 'videos');
  layClips(videos);
  mkdirSync(join(videos, '追加フォルダ'), { recursive: true });
  const bin = layFakes(work);
  const [command, args] = serverCommand(work);
  const child = spawn(command, args, {
    cwd: work,
    // A display name, so that a folder chooser that first asks for a display runs the fake.
    env: { ...process.env, PATH: `${bin}${delimiter}${process.env.PATH}`, DISPLAY: process.env.DISPLAY || ':99' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  const exited = new Promise((ok) => child.once('exit', (code, signal) => ok({ code, signal })));
  const url = await new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error(`no address on the server's output within 10 s:\n${output}`)), 10000);
    child.stdout.on('data', (data) => {
      output = (output + data.toString('utf8')).slice(-20000);
      const m = /http:\/\/127\.0\.0\.1:(\d+)/.exec(output);
      if (m) { clearTimeout(timer); ok(m[0]); }
    });
    child.stderr.on('data', (data) => { output = (output + data.toString('utf8')).slice(-20000); });
    child.once('exit', () => { clearTimeout(timer); fail(new Error(`the server ended before it listened:\n${output}`)); });
  });

  const call = async (path, init) => {
    const response = await fetch(url + path, init);
    const type = response.headers.get('content-type') ?? '';
    return { status: response.status, body: type.includes('json') ? await response.json() : await response.text() };
  };
  const server = {
    url,
    work,
    videos,
    process: child,
    exited,
    output: () => output,
    get: async (path) => (await call(path)).body,
    post: async (path, body) => (await call(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) })).body,
    logs: async () => (await call('/api/logs')).body.logs,
    /** Waits until a log line contains `text`; returns the lines. */
    async waitForLog(text, timeout = 30000) {
      const end = Date.now() + timeout;
      for (;;) {
        const lines = await server.logs();
        if (lines.some((l) => l.includes(text))) return lines;
        if (Date.now() > end) throw new Error(`no log line with "${text}" within ${timeout} ms:\n${lines.join('\n')}`);
        await new Promise((r) => setTimeout(r, 100));
      }
    },
    /** The arguments of every xdg-open call so far, one string per call. */
    xdgCalls: () => (existsSync(join(work, 'xdg-open.log')) ? readFileSync(join(work, 'xdg-open.log'), 'utf8').split('\n').filter(Boolean) : []),
    async stop() {
      if (child.exitCode == null && child.signalCode == null) child.kill('SIGTERM');
      await exited;
      rmSync(work, { recursive: true, force: true });
    },
  };
  // The server answers once it listens; the address is printed just before.
  for (let i = 0; i < 100; i += 1) {
    try { await server.get('/api/heartbeat'); break; } catch { await new Promise((r) => setTimeout(r, 50)); }
  }
  return server;
}

/** Saves the clip folder, scans it and makes the thumbnails, all through the real routes. */
export async function fillCatalogue(server, { thumbnails = true } = {}) {
  await server.post('/api/settings', { video_dir: server.videos, thumb_size: 160 });
  await server.get('/api/start-scan');
  await server.waitForLog('■ スキャン終了');
  if (thumbnails) {
    await server.get('/api/start-thumbnails');
    await server.waitForLog('■ サムネイル生成処理を終了しました。');
    await waitIdle(server);
  }
  return server.get('/api/videos');
}

export async function waitIdle(server, timeout = 30000) {
  const end = Date.now() + timeout;
  while ((await server.get('/api/status')).is_running) {
    if (Date.now() > end) throw new Error('the task did not end');
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** A page on the server; any uncaught error on the page fails the test that reads pageErrors. */
export async function openPage(browser, url, { width = 1280, height = 720, colorScheme = 'light' } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, colorScheme, locale: 'ja-JP', acceptDownloads: true });
  const page = await context.newPage();
  page.pageErrors = [];
  page.on('pageerror', (error) => page.pageErrors.push(error.message));
  await page.goto(url);
  await page.waitForSelector('#results-state[data-state]:not([data-state="loading"])', { state: 'attached' });
  return page;
}

/**
 * The start-up every test file shares, as node:test hooks: a server (its catalogue filled
 * through the real routes unless `fill` is false), `prepare(setup)` for the file's own set-up,
 * then Chromium with one page. ready(setup) runs once all is up, to take the parts
 * ({ server, listing, browser, page }); the hook after the file closes everything.
 */
export function useKestrava({ fill = true, prepare } = {}, ready = () => {}) {
  const setup = {};
  before(async () => {
    setup.server = await startKestrava();
    if (fill) setup.listing = await fillCatalogue(setup.server);
    if (prepare) await prepare(setup);
    setup.browser = await launchBrowser();
    setup.page = await openPage(setup.browser, setup.server.url);
    ready(setup);
  });
  after(async () => {
    await setup.browser?.close();
    await setup.server?.stop();
  });
  return setup;
}

/**
 * The same for the files that always run against the stand-in server (a generated catalogue
 * of `count` videos, or real files below `workdir` with count 0): the server, then
 * `prepare(setup)`, then Chromium with one page; ready(setup) takes { mock, url, browser, page }.
 */
export function useStandIn({ count = 0, seed = 7, workdir, prepare } = {}, ready = () => {}) {
  const setup = {};
  before(async () => {
    setup.mock = createMockServer({ count, seed, workdir });
    setup.url = await setup.mock.listen(0);
    if (prepare) await prepare(setup);
    setup.browser = await launchBrowser();
    setup.page = await openPage(setup.browser, setup.url);
    ready(setup);
  });
  after(async () => {
    await setup.browser?.close();
    await setup.mock?.close();
  });
  return setup;
}

/** The visible cards' file names, in order. */
export const CARDS = '.grid-row:not([hidden]) > .card:not([hidden])';

/** The file names shown, in the order the user sees them (rows are recycled, so DOM order differs). */
export function cardNames(page) {
  return page.evaluate(() => [...document.querySelectorAll('.grid-row:not([hidden]), .list-row:not([hidden])')]
    .sort((a, b) => Number(a.dataset.row) - Number(b.dataset.row))
    .flatMap((row) => (row.classList.contains('list-row') ? [row] : [...row.querySelectorAll(':scope > .card')].filter((c) => !c.hidden)))
    .map((item) => item.querySelector('.card-name, .row-name').textContent));
}

export function card(page, filename) {
  return page.locator(CARDS, { has: page.locator('.card-name', { hasText: filename }) });
}

/**
 * Clicks a card's name. The grid lays its rows out again when the results change size (a panel
 * closing beside them): a card found just before that sits in a recycled, hidden row, and a
 * click would wait on that element for good. Each try finds the card anew.
 */
export async function clickCard(page, filename, options = {}) {
  await eventually(() => card(page, filename).locator('.card-name').click({ timeout: 2000, ...options }), 20000);
}

/** A card's button (play, preview, reveal, edit-tags, info): they lie over the card, beside it in the row. */
export function cardButton(page, filename, action) {
  return card(page, filename).locator('xpath=following-sibling::*[1]').locator(`button[data-action="${action}"]`);
}

export function clipPath(server, clip) {
  return join(server.videos, clip.dir, clip.name);
}

export function ensureOutput() {
  mkdirSync(OUTPUT, { recursive: true });
  return OUTPUT;
}

/** Retries an assertion (a function that throws) until it passes or the time is up. */
export async function eventually(check, timeout = 8000) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > end) throw error;
      await new Promise((r) => setTimeout(r, 80));
    }
  }
}
