// The preview player through the real server on a real H.264 MP4: Space on a focused card
// opens it on the stream route, the keys seek and pause, Esc closes with the focus back on the
// card, the position comes back as a resume point (bar on the card, start there, "最初から"),
// and a file the browser cannot play offers the system player.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, ensureOutput, eventually, fillCatalogue, useKestrava } from './harness.mjs';

const NAME = '長めの映像.mp4';
let server;
let page;
let listing;

useKestrava({
  fill: false,
  async prepare(setup) {
    const dir = join(setup.server.videos, '再生');
    mkdirSync(dir, { recursive: true });
    const made = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi',
      '-i', 'testsrc=size=320x180:rate=10:duration=30', '-c:v', 'libx264', '-preset', 'ultrafast',
      '-pix_fmt', 'yuv420p', '-movflags', '+faststart', join(dir, NAME)], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
    setup.listing = await fillCatalogue(setup.server);
  },
}, (setup) => ({ server, page, listing } = setup));

const overlay = () => page.locator('dialog.player');
const videoState = () => page.evaluate(() => {
  const v = document.querySelector('dialog.player video');
  return { time: v.currentTime, paused: v.paused, ready: v.readyState, src: v.getAttribute('src') };
});

async function focusCard(name) {
  await card(page, name).locator('.card-name').click();
  await eventually(async () => assert.ok(await card(page, name).evaluate((c) => c.classList.contains('focused'))));
}

test('Space opens the stream, the keys seek and pause, Esc gives the focus back, and the position comes back', async () => {
  const record = listing.find((r) => r.filename === NAME);
  assert.ok(record?.duration > 29, 'the clip is catalogued with its length');
  await focusCard(NAME);
  const opened = Date.now();
  await page.keyboard.press(' ');
  await eventually(async () => assert.ok((await videoState()).ready >= 2, 'a frame is decoded'), 10000);
  console.log(`first frame after Space: ${Date.now() - opened} ms`);
  assert.equal((await videoState()).src, `/api/videos/${record.id}/stream`);
  assert.ok(await overlay().evaluate((d) => d.open));
  assert.equal(await page.locator('dialog.player .player-title').textContent(), NAME);

  await page.keyboard.press(' ');
  await eventually(async () => assert.ok((await videoState()).paused));
  const before = (await videoState()).time;
  const seeked = Date.now();
  for (let i = 0; i < 3; i += 1) await page.keyboard.press('ArrowRight');
  await eventually(async () => assert.ok(Math.abs((await videoState()).time - (before + 15)) < 0.5));
  console.log(`three 5 s seeks: ${Date.now() - seeked} ms`);
  await page.keyboard.press('Shift+ArrowLeft');
  await eventually(async () => assert.ok((await videoState()).time < 0.5, 'Shift seeks 30 s back, not before the start'));
  for (let i = 0; i < 4; i += 1) await page.keyboard.press('ArrowRight');
  await eventually(async () => assert.ok(Math.abs((await videoState()).time - 20) < 0.5));
  const at = (await videoState()).time;

  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await overlay().evaluate((d) => d.open), false));
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'results');
  assert.ok(await card(page, NAME).evaluate((c) => c.classList.contains('focused')), 'the focus is back on the card');
  await eventually(async () => {
    const row = (await server.get('/api/videos/views')).find((v) => v.id === record.id);
    assert.ok(row && Math.abs(row.position - at) < 0.5 && row.watched === false, JSON.stringify(row));
  });
  await eventually(async () => assert.ok(await card(page, NAME).locator('.resume-bar').isVisible()));
  await card(page, NAME).screenshot({ path: join(ensureOutput(), 'player-resume-card.png') });
  const played = (await server.get('/api/videos')).find((r) => r.id === record.id).play_count;
  assert.equal(played, 0, 'the page player counts no play');

  // Opened again: it starts at the resume point, "最初から" one click away.
  await page.keyboard.press(' ');
  await eventually(async () => assert.ok(Math.abs((await videoState()).time - at) < 1.5));
  const resume = page.locator('dialog.player .player-resume');
  assert.ok(await resume.isVisible());
  await page.evaluate(() => document.querySelector('dialog.player video').pause());
  await page.screenshot({ path: join(ensureOutput(), 'player-1280.png') });
  await resume.getByRole('button', { name: '最初から' }).click();
  await eventually(async () => assert.ok((await videoState()).time < 2));
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await overlay().evaluate((d) => d.open), false));
  assert.deepEqual(page.pageErrors, []);
});

test('a file the browser cannot play is said so, and the system player is one click away', async () => {
  const record = listing.find((r) => r.filename === NAME);
  // Both the file as it lies and its remux (asked after it) are no video.
  const isStream = (url) => url.pathname.endsWith('/stream');
  await page.route(isStream, (route) => route.fulfill({ status: 200, contentType: 'video/mp4', body: 'not a video' }));
  await focusCard(NAME);
  await page.keyboard.press(' ');
  const failure = page.locator('dialog.player .player-failure');
  await eventually(async () => assert.ok(await failure.isVisible()), 10000);
  assert.match(await failure.textContent(), /ブラウザでは再生できません/);
  // Only the opens of this file count: the start's own browser open may come at any moment.
  const opensOfFile = () => server.xdgCalls().filter((call) => call.endsWith(NAME)).length;
  const calls = opensOfFile();
  await failure.getByRole('button', { name: 'システムで再生' }).click();
  await eventually(async () => assert.equal(opensOfFile(), calls + 1));
  assert.equal(await overlay().evaluate((d) => d.open), false);
  await eventually(async () => assert.equal((await server.get('/api/videos')).find((r) => r.id === record.id).play_count, 1));
  await page.unroute(isStream);
  assert.deepEqual(page.pageErrors, []);
});
