// The preview player on a file the browser cannot play as it lies, through the real server:
// an MPEG-TS of H.264 with AC-3 sound plays in the overlay through the server's remux into
// MP4, says that its sound was left out, and a seek (or a frame of the detail panel) starts the
// remux again there while the clock, the seek bar and the saved position stay in the file's
// own time.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, ensureOutput, eventually, fillCatalogue, useKestrava } from './harness.mjs';

const NAME = '録画番組.ts';
let server;
let page;
let listing;

useKestrava({
  fill: false,
  async prepare(setup) {
    const dir = join(setup.server.videos, '録画');
    mkdirSync(dir, { recursive: true });
    const made = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y',
      '-f', 'lavfi', '-i', 'testsrc2=size=640x360:rate=25:duration=30', '-f', 'lavfi', '-i', 'sine=frequency=440:duration=30',
      '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-g', '25', '-sc_threshold', '0',
      '-c:a', 'ac3', '-f', 'mpegts', join(dir, NAME)], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
    setup.listing = await fillCatalogue(setup.server);
  },
}, (setup) => ({ server, page, listing } = setup));

/** What the overlay's <video> shows, and the file time the player counts it at. */
const videoState = () => page.evaluate(() => {
  const v = document.querySelector('dialog.player video');
  return {
    src: v.getAttribute('src') ?? '', width: v.videoWidth, ready: v.readyState, time: v.currentTime, paused: v.paused,
    clock: document.querySelector('dialog.player .player-clock').textContent,
    seek: Number(document.querySelector('dialog.player .player-seek').value),
  };
});

/** Resolves once the playing <video> of the overlay presents its next frame. */
const nextFrame = () => page.evaluate(() => new Promise((resolve) => {
  document.querySelector('dialog.player video').requestVideoFrameCallback((_, meta) => resolve(meta.mediaTime));
}));

test('a TS plays through the remux, tells the dropped sound, and a seek restarts the remux in the file\'s time', async () => {
  const record = listing.find((r) => r.filename === NAME);
  assert.ok(record?.duration > 29, 'the recording is catalogued with its length');
  await card(page, NAME).locator('.card-name').click();
  await page.keyboard.press(' ');

  await eventually(async () => assert.match((await videoState()).src, /stream\?remux=mp4&start=0\.000$/), 10000);
  await eventually(async () => assert.ok((await videoState()).width > 0, 'a frame is decoded'), 10000);
  await nextFrame();
  const first = await videoState();
  await eventually(async () => assert.ok((await videoState()).time > first.time + 0.3, 'the remuxed video plays on'), 10000);
  const note = page.locator('dialog.player .player-note');
  assert.ok(await note.isVisible());
  assert.match(await note.textContent(), /音声/);
  assert.ok(await page.locator('dialog.player .player-bar').isVisible());
  assert.equal(await page.locator('dialog.player .player-failure').isVisible(), false);

  // Three 5 s steps forward, each a remux from the keyframe at or before its time: the player
  // counts the file's time (about 15 s), not the new remux's own (near 0).
  await page.keyboard.press(' ');
  await eventually(async () => assert.ok((await videoState()).paused));
  for (let i = 0; i < 3; i += 1) await page.keyboard.press('ArrowRight');
  await eventually(async () => assert.match((await videoState()).src, /start=1[45]\.\d{3}$/), 10000);
  await eventually(async () => assert.ok((await videoState()).ready >= 2, 'the new remux has its first frame'), 10000);
  const seeked = await videoState();
  assert.ok(seeked.time < 5, `the remux's own clock starts again near 0 (${seeked.time})`);
  await eventually(async () => {
    const now = await videoState();
    assert.ok(now.seek > 13 && now.seek < 16.5, `the seek bar is in the file's time (${now.seek})`);
    assert.match(now.clock, /^0:1[3-6] \/ 0:30$/);
  });
  await page.evaluate(() => document.querySelector('dialog.player video').play());
  await eventually(async () => assert.ok((await videoState()).time > seeked.time + 0.5), 10000);
  await page.evaluate(() => document.querySelector('dialog.player video').pause());
  await page.screenshot({ path: join(ensureOutput(), 'player-remux-1280.png') });

  const atClose = await page.evaluate(() => Number(document.querySelector('dialog.player .player-seek').value));
  await page.keyboard.press('Escape');
  await eventually(async () => {
    const row = (await server.get('/api/videos/views')).find((v) => v.id === record.id);
    assert.ok(row && row.position > 13 && Math.abs(row.position - atClose) < 1, JSON.stringify(row));
  });

  // A frame of the detail panel starts the remux at that frame's time: frame 4 of 750 at
  // trunc(750 × 4 ÷ 6) = 500, 20 s.
  await page.keyboard.press('i');
  const frame = page.locator('#detail-panel .detail-frame').nth(3);
  await frame.click();
  await eventually(async () => assert.match((await videoState()).src, /start=20\.000$/), 10000);
  await eventually(async () => {
    const now = await videoState();
    assert.ok(now.ready >= 2 && now.seek >= 19.5 && now.seek < 21, `the file's time ${now.seek}`);
  }, 10000);
  await page.keyboard.press('Escape');
  assert.deepEqual(page.pageErrors, []);
});
