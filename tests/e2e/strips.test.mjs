// Film strips through the real server on real clips: the dock's button makes them, a card's
// hover scrub then shows the strip's frame for the pointer's place on the cover (the one
// strip image, moved), a card without a strip keeps the five frames, and the player's seek
// bar shows the strip's frame for the time under the pointer.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, CLIPS, ensureOutput, eventually, useKestrava, waitIdle } from './harness.mjs';

let server;
let page;
let listing;

useKestrava({}, (setup) => ({ server, page, listing } = setup));

const WITH_STRIP = CLIPS[1].name;     // city_walk.mkv, 4 s
const WITHOUT_STRIP = CLIPS[0].name;  // its strip is taken away before the page learns the list

/** Moves the pointer over the card's cover to `share` (0..1) of its width, twice (the strip loads on the first). */
async function hoverCover(name, share) {
  const cover = card(page, name).locator('.cover');
  const box = await cover.boundingBox();
  const x = box.x + box.width * share;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.move(x + 0.5, y);
  return cover;
}

const stripFrame = (cover) => cover.evaluate((c) => {
  const box = c.querySelector('.strip-frame');
  return box && !box.hidden ? { n: Number(box.dataset.stripFrame), position: box.style.backgroundPosition, width: box.getBoundingClientRect().width, image: box.style.backgroundImage } : null;
});

test('the strip task from the dock makes strips that the hover scrub and the seek bar show', async () => {
  await page.locator('button[data-task="strips"]').click();
  await server.waitForLog('■ フィルムストリップ生成処理を終了しました。');
  await waitIdle(server);
  const { ids } = await server.get('/api/strips');
  assert.equal(ids.length, CLIPS.length);

  // The page learns the list when the task has ended.
  const withStrip = listing.find((r) => r.filename === WITH_STRIP);
  let cover;
  await eventually(async () => {
    cover = await hoverCover(WITH_STRIP, 0.1);
    assert.ok(await stripFrame(cover));
  });
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  for (const [share, n] of [[0.1, 2], [0.5, 12], [0.97, 23]]) {
    cover = await hoverCover(WITH_STRIP, share);
    await eventually(async () => assert.equal((await stripFrame(cover))?.n, n, `frame under ${share}`));
    const shown = await stripFrame(cover);
    assert.match(shown.image, new RegExp(`/thumbnails/strips/${withStrip.id}\\.jpg`));
    // The strip is moved by whole frames of the shown width.
    assert.equal(parseFloat(shown.position), -n * shown.width);
  }
  assert.deepEqual(requests.filter((u) => u.includes('/thumbnails/')), [], 'no request per frame');
  ensureOutput();
  await page.screenshot({ path: join(ensureOutput(), 'strip-scrub-1280.png') });

  // Leaving the cover hides the strip again.
  await page.mouse.move(5, 5);
  await eventually(async () => assert.equal(await stripFrame(cover), null));

  // The player: the preview above the seek bar follows the pointer.
  await card(page, WITH_STRIP).locator('.card-name').click();
  await page.keyboard.press(' ');
  const video = page.locator('dialog.player video');
  await eventually(async () => assert.ok(await video.evaluate((v) => v.readyState >= 1 && v.duration > 0)), 10000);
  const vbox = await video.boundingBox();
  const preview = page.locator('dialog.player .seek-preview');
  await eventually(async () => {
    await page.mouse.move(vbox.x + vbox.width / 2, vbox.y + vbox.height - 20);
    await page.mouse.move(vbox.x + vbox.width / 2 + 1, vbox.y + vbox.height - 20);
    assert.ok(await preview.isVisible());
  });
  assert.equal(Number(await preview.getAttribute('data-frame')), 12);
  const pbox = await preview.boundingBox();
  assert.ok(pbox.y + pbox.height <= vbox.y + vbox.height - 20, 'the preview lies above the bar');
  await page.screenshot({ path: join(ensureOutput(), 'seek-preview-1280.png') });
  // Above the controls' band there is no preview.
  await page.mouse.move(vbox.x + vbox.width / 2, vbox.y + vbox.height / 3);
  await eventually(async () => assert.equal(await preview.isVisible(), false));
  await page.keyboard.press('Escape');
  assert.deepEqual(page.pageErrors, []);
});

test('a card without a strip keeps the five frames', async () => {
  const without = listing.find((r) => r.filename === WITHOUT_STRIP);
  // Hidden and shown again: the strip goes with the frames, and the page's list with the next load.
  await server.post('/api/videos/remove_from_db', { video_ids: [without.id] });
  await server.post('/api/videos/restore_from_db', { video_ids: [without.id] });
  await server.get('/api/start-thumbnails');
  await server.waitForLog('■ サムネイル生成処理を終了しました。');
  await waitIdle(server);
  await page.reload();
  await page.waitForSelector('#results-state[data-state]:not([data-state="loading"])', { state: 'attached' });
  const cover = await hoverCover(WITHOUT_STRIP, 0.9);
  await eventually(async () => assert.equal(await cover.getAttribute('data-frame'), '5'));
  assert.equal(await stripFrame(cover), null);
  assert.match(await cover.locator('img').getAttribute('src'), new RegExp(`/thumbnails/${without.id}_5\\.jpg`));
});
