// The first run's step in the main area, the settings dialog's marks and its offer to scan,
// the toast of a scan that found none of its folders, and the cleanup's confirmation naming
// every folder, records under no listed folder included, all through the real server.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, unlinkSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { CARDS, CLIPS, clipPath, eventually, useKestrava, waitIdle } from './harness.mjs';

let server;
let page;

useKestrava({ fill: false }, (s) => ({ server, page } = s));

const more = () => join(server.work, 'もっと');
const missing = () => join(server.work, 'ないフォルダ');

test('an empty catalogue shows one step; a folder that is not there is told at the field; a typed folder is scanned', async () => {
  const state = page.locator('#results-state');
  assert.equal(await state.getAttribute('data-state'), 'empty');
  const field = state.locator('#first-run-folder');
  await field.waitFor();
  assert.ok(await state.locator('button', { hasText: 'フォルダを選択' }).isVisible());

  await field.fill(missing());
  await state.locator('button', { hasText: 'スキャン開始' }).click();
  await eventually(async () => assert.equal(await state.locator('#first-run-error').textContent(), `フォルダが見つかりません: ${missing()}`));
  assert.equal(await field.getAttribute('aria-invalid'), 'true');
  assert.equal((await server.get('/api/settings')).video_dir, 'C:\\Videos');

  await field.fill(server.videos);
  await state.locator('button', { hasText: 'スキャン開始' }).click();
  await page.locator('.toast', { hasText: `スキャン終了！ 新規追加: ${CLIPS.length}件` }).waitFor({ timeout: 20000 });
  assert.equal((await server.get('/api/settings')).video_dir, server.videos);
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), CLIPS.length), 20000);
  assert.deepEqual(page.pageErrors, []);
});

test('the settings dialog marks a listed folder that is not there, and saving offers the scan', async () => {
  await server.waitForLog('■ サムネイル生成処理を終了しました。', 30000);
  await waitIdle(server);
  mkdirSync(more(), { recursive: true });
  cpSync(clipPath(server, CLIPS[0]), join(more(), 'new.mp4'));
  await page.locator('[data-action="open-settings"]').first().click();
  const dialog = page.locator('dialog.modal-settings[open]');
  const marks = dialog.locator('#settings-folder-marks');
  await dialog.locator('#settings-folders').fill(`${server.videos}\n${missing()}`);
  await eventually(async () => assert.deepEqual(await marks.locator('li').allTextContents(), [`フォルダが見つかりません: ${missing()}`]));

  await dialog.locator('#settings-folders').fill(`${server.videos}\n${more()}`);
  await eventually(async () => assert.equal(await marks.isHidden(), true));
  await dialog.locator('button', { hasText: '保存' }).click();
  const offer = page.locator('.toast', { hasText: '保存しました' }).locator('button', { hasText: '今すぐスキャン' });
  await offer.click();
  await page.locator('.toast', { hasText: 'スキャン終了！ 新規追加: 1件' }).waitFor({ timeout: 20000 });
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), CLIPS.length + 1), 20000);
});

test('a scan that finds none of its folders says so in its toast', async () => {
  await server.waitForLog('■ サムネイル生成処理を終了しました。', 30000);
  await waitIdle(server);
  const listed = (await server.get('/api/settings')).video_dir;
  await server.post('/api/settings', { video_dir: missing(), thumb_size: 160 });
  await page.locator('#task-dock .task-buttons button', { hasText: 'スキャン' }).first().click();
  const told = page.locator('.toast-error', { hasText: `スキャンするフォルダが見つかりません: ${missing()}` });
  await told.waitFor({ timeout: 20000 });
  assert.match(await told.textContent(), /新規追加: 0件/);
  await waitIdle(server);
  await server.post('/api/settings', { video_dir: listed, thumb_size: 160 });
});

test('the cleanup\'s confirmation names each folder, also where records under no listed folder lay', async () => {
  await waitIdle(server);
  // The clip folder leaves the list: its records lie under no listed folder now.
  await server.post('/api/settings', { video_dir: more(), thumb_size: 160 });
  const travel = CLIPS.filter((c) => c.dir.startsWith('旅行'));
  for (const clip of travel) unlinkSync(clipPath(server, clip));
  unlinkSync(join(more(), 'new.mp4'));
  await page.locator('#task-dock .task-buttons button', { hasText: 'リンク切れ整理' }).click();
  const dialog = page.locator('dialog[open]');
  await dialog.locator('.cleanup-folders li').first().waitFor();
  const lines = await dialog.locator('.cleanup-folders li').allTextContents();
  assert.deepEqual(lines.sort(), [
    `${more()}: 1 件が見つかりません`,
    `${join(server.videos, '旅行')}（設定の動画フォルダ以外）: ${travel.length} 件が見つかりません`,
  ].sort());
  await dialog.locator('button', { hasText: 'キャンセル' }).click();
  assert.deepEqual(page.pageErrors, []);
});
