// The duplicate view against the real program: the real catalogue and its hide route, with
// the groups and media details fixed by the test so that the copies are known.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { CARDS, eventually, fillCatalogue, launchBrowser, openPage, startKestrava } from './harness.mjs';

let server;
let browser;
let page;
let records;

before(async () => {
  server = await startKestrava();
  records = await fillCatalogue(server);
  browser = await launchBrowser();
  page = await openPage(browser, server.url);
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

test('a group shows its copies side by side, suggests the sharper one, and keeping one hides the others', async () => {
  const [small, large] = records.slice(0, 2);
  const group = { groups: [{ videos: [small, large].map(({ id, filename, file_path, file_size, duration, star_count }) => ({ id, filename, file_path, file_size, duration, star_count })) }] };
  const media = [
    { id: small.id, width: 640, height: 360, fps: 25, codec: 'h264', bit_rate: 900000 },
    { id: large.id, width: 1920, height: 1080, fps: 25, codec: 'hevc', bit_rate: 4000000 },
  ];
  const seen = [];
  await page.route('**/api/duplicates?*', (route) => { seen.push(new URL(route.request().url()).searchParams.get('distance')); route.fulfill({ contentType: 'application/json', body: JSON.stringify(group) }); });
  await page.route('**/api/videos/media', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify(media) }));

  await page.locator('button[data-action="open-duplicates"]').click();
  const dialog = page.locator('dialog.modal-duplicates[open]');
  const copies = dialog.locator('.dup-copy');
  await eventually(async () => assert.equal(await copies.count(), 2));
  assert.deepEqual(seen, ['6']);
  assert.match(await copies.nth(1).textContent(), /1920×1080 \(1080p\)/);
  assert.match(await copies.nth(0).textContent(), /640×360 \(SD\)/);
  assert.equal(await dialog.locator('.dup-suggested .dup-name').textContent(), large.filename);

  await dialog.locator('#dup-distance').selectOption('12');
  await eventually(async () => assert.deepEqual(seen, ['6', '12']));

  const before = (await page.locator(CARDS).count());
  await dialog.locator('.dup-suggested button[data-action="dup-keep"]').click();
  await page.locator('dialog[open] button[data-value="hide"]').click();
  await eventually(async () => {
    const hidden = await server.get('/api/videos?show_ignored=true');
    assert.deepEqual(hidden.map((r) => r.id), [small.id]);
  });
  await page.locator('dialog.modal-duplicates[open] button[data-value="close"]').click();
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), before - 1));
  assert.deepEqual(page.pageErrors, []);
});
