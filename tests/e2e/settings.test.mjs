// Settings and preferences: the folder list with the folder chooser, the thumbnail width's
// range, saving and reloading; the page's preferences across a reload; CSV import; shutdown.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, ensureOutput, eventually, OUTPUT, useKestrava } from './harness.mjs';

let server;
let page;
let listing;

async function openSettings() {
  await page.locator('[data-action="open-settings"]').click();
  const dialog = page.locator('dialog.modal-settings[open]');
  await dialog.waitFor();
  return dialog;
}

useKestrava({}, (s) => ({ server, page, listing } = s));

test('settings are saved, refused outside 16-3840, and shown again after a reload', async () => {
  let dialog = await openSettings();
  const folders = dialog.locator('#settings-folders');
  assert.equal(await folders.inputValue(), server.videos);
  await dialog.locator('button', { hasText: 'フォルダを選択' }).click();
  const chosen = join(server.videos, '追加フォルダ');
  await eventually(async () => assert.equal(await folders.inputValue(), `${server.videos}\n${chosen}`));

  const width = dialog.locator('#settings-thumb-width');
  for (const bad of ['0', '15', '3841', '-5']) {
    await width.fill(bad);
    await dialog.locator('.dialog-actions button', { hasText: '保存' }).click();
    await eventually(async () => assert.match(await dialog.locator('#settings-thumb-error').textContent(), /16〜3840 の整数/));
  }
  assert.equal((await server.get('/api/settings')).thumb_size, 160, 'nothing was saved');

  await width.fill('320');
  await dialog.locator('.dialog-actions button', { hasText: '保存' }).click();
  await page.locator('.toast', { hasText: '保存しました' }).waitFor();
  await dialog.waitFor({ state: 'detached' });
  assert.deepEqual(await server.get('/api/settings'), { video_dir: `${server.videos}\n${chosen}`, thumb_size: 320 });

  await page.reload();
  dialog = await openSettings();
  assert.equal(await dialog.locator('#settings-folders').inputValue(), `${server.videos}\n${chosen}`);
  assert.equal(await dialog.locator('#settings-thumb-width').inputValue(), '320');
  await dialog.locator('.dialog-actions button', { hasText: 'キャンセル' }).click();
});

test('the film strip frame count is refused outside 8-64, saved beside the settings, and shown again', async () => {
  let dialog = await openSettings();
  const frames = dialog.locator('#settings-strip-frames');
  assert.equal(await frames.inputValue(), '24');
  for (const bad of ['7', '65', '']) {
    await frames.fill(bad);
    await dialog.locator('.dialog-actions button', { hasText: '保存' }).click();
    await eventually(async () => assert.match(await dialog.locator('#settings-strip-error').textContent(), /8〜64 の整数/));
  }
  assert.equal((await server.get('/api/strip-settings')).frame_count, 24, 'nothing was saved');
  await frames.fill('32');
  await dialog.locator('.dialog-actions button', { hasText: '保存' }).click();
  await dialog.waitFor({ state: 'detached' });
  assert.equal((await server.get('/api/strip-settings')).frame_count, 32);
  assert.deepEqual(Object.keys(await server.get('/api/settings')).sort(), ['thumb_size', 'video_dir']);
  await page.reload();
  dialog = await openSettings();
  assert.equal(await dialog.locator('#settings-strip-frames').inputValue(), '32');
  await dialog.locator('.dialog-actions button', { hasText: 'キャンセル' }).click();
});

test("the dialog names the catalogue's file and opens its folder", async () => {
  const dialog = await openSettings();
  assert.equal(await dialog.locator('#settings-catalogue-path').textContent(), join(server.work, 'app.db'));
  const before = server.xdgCalls().length;
  await dialog.locator('button[data-action="open-catalogue-folder"]', { hasText: 'フォルダを開く' }).click();
  await eventually(async () => assert.deepEqual(server.xdgCalls().slice(before).filter((c) => !c.startsWith('http')), [server.work]));
  await dialog.locator('.dialog-actions button', { hasText: 'キャンセル' }).click();
});

test('preferences survive a reload', async () => {
  const saved = () => page.waitForResponse((r) => r.url().endsWith('/api/ui-settings') && r.request().method() === 'POST');
  let done = saved();
  await page.locator('[data-action="view-list"]').click();
  await page.locator('#sort-key').selectOption('size');
  await page.locator('[data-action="toggle-sort-dir"]').click();
  await page.locator('#filter-stars').selectOption('2');
  await page.locator('#filter-thumbs').selectOption('with');
  await done;
  await eventually(async () => assert.equal((await server.get('/api/ui-settings')).sort?.dir, 'asc'));

  await page.reload();
  await page.waitForSelector('#results-state[data-state]', { state: 'attached' });
  assert.equal(await page.locator('[data-action="view-list"]').getAttribute('aria-pressed'), 'true');
  assert.equal(await page.locator('#sort-key').inputValue(), 'size');
  assert.equal(await page.locator('#sort-dir').getAttribute('title'), '昇順');
  assert.equal(await page.locator('#filter-stars').inputValue(), '2');
  assert.equal(await page.locator('#filter-thumbs').inputValue(), 'with');

  done = saved();
  await page.locator('#filter-stars').selectOption('0');
  await page.locator('#filter-thumbs').selectOption('all');
  await page.locator('[data-action="view-grid"]').click();
  await done;
});

test('a CSV import is previewed and asked about, its tags reach the cards, and its toast takes it back', async () => {
  const target = listing.find((r) => r.filename === '夏の海.mp4');
  const before = (await server.get('/api/videos')).find((r) => r.id === target.id);
  const dialog = await openSettings();
  await dialog.locator('#settings-import-file').setInputFiles({
    name: 'tags.csv',
    mimeType: 'text/csv',
    buffer: Buffer.from(`\ufeffID,Filename,File Path,Tags,Star Count\r\n${target.id},x,y,取り込み,3\r\n999999,x,y,z,1\r\n`, 'utf8'),
  });
  const confirm = page.locator('dialog[open]:not(.modal-settings)', { hasText: 'CSV の読み込み' });
  await confirm.waitFor();
  assert.match(await confirm.textContent(), /1 件の動画のタグと評価を書き換えます（2 行）/);
  assert.match(await confirm.textContent(), /見つからない ID 1 件/);
  assert.match(await confirm.locator('.import-sample li').textContent(), /夏の海\.mp4: タグ .* → 取り込み、評価 .* → ★3/);
  assert.deepEqual((await server.get('/api/videos')).find((r) => r.id === target.id).tags, before.tags);  // nothing yet
  await ensureOutput();
  await page.screenshot({ path: join(OUTPUT, 'import-preview.png') });
  await confirm.locator('button', { hasText: '1 件を書き換える' }).click();

  const done = page.locator('.toast', { hasText: '1 件の動画情報を一括更新しました！' });
  await done.waitFor();
  await dialog.locator('.dialog-actions button', { hasText: 'キャンセル' }).click();
  await eventually(async () => assert.deepEqual(await card(page, '夏の海.mp4').locator('.chip').allTextContents(), ['取り込み']));
  assert.equal(await card(page, '夏の海.mp4').locator('.stars').textContent(), '★★★☆☆');

  await done.locator('.toast-action', { hasText: '元に戻す' }).click();
  await page.locator('.toast', { hasText: '1 件を元に戻しました' }).waitFor();
  const after = (await server.get('/api/videos')).find((r) => r.id === target.id);
  assert.deepEqual([after.tags, after.star_count], [before.tags, before.star_count]);
  await eventually(async () => assert.equal((await card(page, '夏の海.mp4').locator('.chip').allTextContents()).includes('取り込み'), false));

  // Once taken back, the settings dialog's entry says there is nothing left to undo.
  const again = await openSettings();
  await again.locator('button[data-action="undo-import"]').click();
  await page.locator('.toast', { hasText: '元に戻せる読み込みはありません。' }).waitFor();
  await again.locator('.dialog-actions button', { hasText: 'キャンセル' }).click();
});

test('shutdown ends the server, and the page says it has ended', async () => {
  const dialog = await openSettings();
  await dialog.locator('button[data-action="shutdown"]').click();
  const confirm = page.locator('dialog.modal-danger[open]');
  assert.match(await confirm.textContent(), /Kestrava を終了します/);
  await confirm.locator('.button-danger').click();
  await page.locator('#app-state[data-state="shutdown"]', { hasText: 'Kestrava を終了しました' }).waitFor();
  const { code, signal } = await server.exited;
  assert.ok(signal === 'SIGTERM' || code === 15 || code === 143, `ended with ${code} ${signal}`);
  assert.deepEqual(page.pageErrors, []);
});
