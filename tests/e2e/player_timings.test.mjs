// How quickly the preview player shows a 1080p H.264 MP4 on the local disk: from the Space on
// its card to the first frame presented, and from a seek to the frame after it; then the same
// seek in a remuxed TS of that clip, which starts a new remux. A few runs each, the median
// printed. Figures only: nothing here asserts a time.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, cpSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, ensureOutput, eventually, fillCatalogue, useKestrava } from './harness.mjs';

const MP4 = 'fullhd.mp4';
const TS = 'fullhd.ts';
const RUNS = 5;
let page;
let listing;

/** 30 s of 1920x1080 at 30 fps with a keyframe each 2 s, made once per checkout (output/ is not tracked). */
function clip(videos) {
  const cache = join(ensureOutput(), 'clips');
  mkdirSync(cache, { recursive: true });
  const mp4 = join(cache, MP4);
  if (!existsSync(mp4)) {
    const made = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi',
      '-i', 'testsrc2=size=1920x1080:rate=30:duration=30', '-c:v', 'libx264', '-preset', 'veryfast',
      '-pix_fmt', 'yuv420p', '-g', '60', '-keyint_min', '60', '-sc_threshold', '0', '-movflags', '+faststart', mp4],
    { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
  }
  const ts = join(cache, TS);
  if (!existsSync(ts)) {
    const made = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-i', mp4, '-c', 'copy', '-f', 'mpegts', ts],
      { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
  }
  mkdirSync(join(videos, '計測'), { recursive: true });
  cpSync(mp4, join(videos, '計測', MP4));
  cpSync(ts, join(videos, '計測', TS));
}

useKestrava({
  fill: false,
  async prepare(setup) {
    clip(setup.server.videos);
    setup.listing = await fillCatalogue(setup.server);
  },
}, (setup) => ({ page, listing } = setup));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/**
 * Arms the page: the next press of `key` is stamped, and the first frame the overlay's video
 * presents after it (requestVideoFrameCallback, set up as the key goes down, before the
 * player acts on it) resolves window.__frameAfterKey with the milliseconds between the two.
 */
const armFrameAfterKey = (key) => page.evaluate((k) => {
  window.__frameAfterKey = new Promise((resolve) => {
    const onKey = (event) => {
      if (event.key !== k) return;
      document.removeEventListener('keydown', onKey, true);
      const pressed = performance.now();
      const watch = (video) => video.requestVideoFrameCallback((now) => resolve(now - pressed));
      const existing = document.querySelector('dialog.player video');
      if (existing) { watch(existing); return; }
      // The overlay is built on its first open, within this key's handling.
      const seen = new MutationObserver(() => {
        const video = document.querySelector('dialog.player video');
        if (video) { seen.disconnect(); watch(video); }
      });
      seen.observe(document.body, { childList: true, subtree: true });
    };
    document.addEventListener('keydown', onKey, true);
  });
}, key);

const frameAfterKey = () => page.evaluate(() => window.__frameAfterKey);
const videoState = () => page.evaluate(() => {
  const v = document.querySelector('dialog.player video');
  return { ready: v.readyState, src: v.getAttribute('src') ?? '' };
});

async function openOnCard(name) {
  await card(page, name).locator('.card-name').click();
  await armFrameAfterKey(' ');
  await page.keyboard.press(' ');
  return frameAfterKey();
}

async function closeOverlay() {
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await page.evaluate(() => document.querySelector('dialog.player').open), false));
}

/** A 5 s seek of the paused player, timed to the frame after it. */
async function timedSeek() {
  await page.evaluate(() => document.querySelector('dialog.player video').pause());
  await armFrameAfterKey('ArrowRight');
  await page.keyboard.press('ArrowRight');
  return frameAfterKey();
}

test('the first frame after Space and the frame after a seek, 1080p H.264 on the local disk (printed)', async () => {
  assert.ok(listing.find((r) => r.filename === MP4)?.duration > 29);
  const first = [];
  const seek = [];
  const remuxFirst = [];
  const remuxSeek = [];
  for (let run = 0; run < RUNS; run += 1) {
    first.push(await openOnCard(MP4));
    seek.push(await timedSeek());
    await closeOverlay();
    remuxFirst.push(await openOnCard(TS));
    await eventually(async () => assert.match((await videoState()).src, /remux=mp4/));
    remuxSeek.push(await timedSeek());
    await closeOverlay();
  }
  const line = (label, values) => console.log(`${label}: median ${Math.round(median(values))} ms (runs: ${values.map(Math.round).join(', ')})`);
  line('1080p MP4, Space to first frame', first);
  line('1080p MP4, seek to the frame after it', seek);
  line('1080p TS (remuxed), Space to first frame', remuxFirst);
  line('1080p TS (remuxed), seek to the frame after it', remuxSeek);
  assert.deepEqual(page.pageErrors, []);
});
