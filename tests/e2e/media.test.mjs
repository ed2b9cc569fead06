// What each file is, on the page: the details line on the cards, the resolution column of the
// list, and the filters by resolution class and orientation in the detailed filter.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CARDS, card, cardNames, eventually, useKestrava, waitIdle } from './harness.mjs';

let server;
let listing;
let page;

useKestrava({}, (setup) => ({ server, listing, page } = setup));

const line = (name) => card(page, name).locator('.card-media').textContent();

test('the details the server keeps appear on the cards, and are read again when a task that opens the files ends', async () => {
  const media = await server.get('/api/videos/media');
  assert.equal(media.length, listing.length, 'every clip was opened by the thumbnail task');
  for (const row of media) {
    const name = listing.find((r) => r.id === row.id).filename;
    await eventually(async () => assert.match(await line(name), new RegExp(`^${row.width}×${row.height} \\(`)));
  }
  for (const task of ['thumbnails', 'metadata']) {
    const asked = page.waitForRequest('**/api/videos/media', { timeout: 20000 });
    await page.locator(`button[data-task="${task}"]`).click();
    await asked;
    await waitIdle(server);
  }
});

// Fixed details for the four clips: a landscape 1080p, a portrait 1080p, an SD one, and one
// the server knows nothing about.
test('the line, the column and the filters follow the file details exactly', async () => {
  const [wide, tall, small, unknown] = listing;
  const media = [
    { id: wide.id, width: 1920, height: 1080, fps: 29.97, codec: 'h264', bit_rate: 4200000 },
    { id: tall.id, width: 1080, height: 1920, fps: 30, codec: 'hevc', bit_rate: null },
    { id: small.id, width: 640, height: 360, fps: null, codec: null, bit_rate: null },
  ];
  await page.route('**/api/videos/media', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify(media) }));
  await page.reload();
  await eventually(async () => assert.equal(await line(wide.filename), '1920×1080 (1080p) · h264 · 29.97 fps · 4.2 Mbps'));
  assert.equal(await line(tall.filename), '1080×1920 (1080p) · hevc · 30 fps');
  assert.equal(await line(small.filename), '640×360 (SD)');
  assert.equal(await line(unknown.filename), '');

  // The resolution column is one of those a narrow list leaves out.
  await page.setViewportSize({ width: 1600, height: 720 });
  await page.locator('[data-action="view-list"]').click();
  const cell = (record) => page.locator(`.list-row[data-id="${record.id}"] .cell-resolution`).textContent();
  await eventually(async () => assert.equal(await cell(wide), '1920×1080 (1080p)'));
  assert.equal(await cell(small), '640×360 (SD)');
  assert.equal(await cell(unknown), '—');
  assert.ok(await page.locator('#list-head .head-resolution').isVisible());
  await page.locator('#list-head button[data-sort="resolution"]').click();
  const bigFirst = [wide, tall].sort((a, b) => a.id - b.id).map((r) => r.filename);
  await eventually(async () => assert.deepEqual(await cardNames(page), [...bigFirst, small.filename, unknown.filename]));
  await page.locator('#list-head button[data-sort="resolution"]').click();
  await eventually(async () => assert.deepEqual(await cardNames(page), [unknown.filename, small.filename, ...bigFirst]));
  await page.locator('[data-action="view-grid"]').click();
  await page.setViewportSize({ width: 1280, height: 720 });

  const dialog = page.locator('dialog.modal-find[open]');
  const filter = async (resolutions, orientations) => {
    await page.locator('[data-action="open-find"]').click();
    for (const box of await dialog.locator('.find-choices input').all()) await box.setChecked(false);
    for (const value of resolutions) await dialog.locator(`#find-resolutions input[value="${value}"]`).check();
    for (const value of orientations) await dialog.locator(`#find-orientations input[value="${value}"]`).check();
    await dialog.locator('button', { hasText: '絞り込む' }).click();
  };
  const shown = async () => (await cardNames(page)).sort();
  const names = (...records) => records.map((r) => r.filename).sort();
  const cases = [
    [['1080p'], [], names(wide, tall)],
    [['1080p'], ['portrait'], names(tall)],
    [['SD', '4K'], [], names(small)],
    [[], ['landscape'], names(wide, small)],
    [['720p'], [], []],
    [[], ['square'], []],
  ];
  for (const [resolutions, orientations, expected] of cases) {
    await filter(resolutions, orientations);
    await eventually(async () => assert.deepEqual(await shown(), expected, `${resolutions} ${orientations}`));
  }

  // Kept in the preferences with the other filters, and cleared with them.
  await filter(['1080p'], ['landscape']);
  await eventually(async () => assert.deepEqual(await shown(), names(wide)));
  // The preferences are saved a moment after the change: reloaded once the server holds them.
  await eventually(async () => {
    const find = (await server.get('/api/ui-settings')).filters?.find ?? {};
    assert.deepEqual([find.resolutions, find.orientations], [['1080p'], ['landscape']]);
  });
  await page.reload();
  await eventually(async () => assert.deepEqual(await shown(), names(wide)));
  await page.locator('[data-action="open-find"]').click();
  assert.equal(await dialog.locator('#find-resolutions input[value="1080p"]').isChecked(), true);
  assert.equal(await dialog.locator('#find-orientations input[value="landscape"]').isChecked(), true);
  await dialog.locator('button', { hasText: '解除' }).click();
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), listing.length));
  assert.deepEqual(page.pageErrors, []);
});
