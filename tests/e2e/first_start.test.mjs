// The first start as a new user meets it: the folder chosen in place of the default list, the
// scan followed by the metadata refresh, the thumbnails and the film strips, the end of each task told; the log
// that stays closed once closed; a cancelled task; folder paths with a comma; a preference
// changed just before the tab closes.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, unlinkSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { CARDS, eventually, openPage, useKestrava, waitIdle } from './harness.mjs';

let server;
let page;
let browser;

useKestrava({ fill: false }, (s) => ({ server, page, browser } = s));

const chosen = () => join(server.videos, '追加フォルダ');

test('the first scan asks for a folder, replaces the default list, and metadata, covers and strips follow', async () => {
  // The fake folder chooser answers videos/追加フォルダ: two clips go there.
  mkdirSync(chosen(), { recursive: true });
  cpSync(join(server.videos, '旅行', '夏の海.mp4'), join(chosen(), 'a.mp4'));
  cpSync(join(server.videos, 'Life Game.mov'), join(chosen(), 'b.mov'));
  const state = page.locator('#results-state');
  assert.equal(await state.getAttribute('data-state'), 'empty');
  await state.locator('button', { hasText: 'フォルダを選んでスキャン' }).click();

  await eventually(async () => assert.equal((await server.get('/api/settings')).video_dir, chosen()));
  await page.locator('.toast', { hasText: 'スキャン終了！ 新規追加: 2件' }).waitFor({ timeout: 20000 });
  await server.waitForLog('■ 情報補完処理を終了しました。', 30000);
  await server.waitForLog('■ サムネイル生成処理を終了しました。', 30000);
  // The film strips come last in the chain.
  await server.waitForLog('■ フィルムストリップ生成処理を終了しました。', 30000);
  await waitIdle(server);
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), 2), 20000);
  await eventually(async () => {
    for (const card of await page.locator(CARDS).all()) {
      assert.notEqual(await card.locator('.duration').textContent(), '--:--');
      assert.ok(await card.locator('.cover img').evaluate((img) => img.complete && img.naturalWidth > 0), 'a cover is missing');
    }
  }, 20000);
  const logs = await server.logs();
  assert.ok(!logs.some((l) => l.includes('⚠️')), `a folder was skipped:\n${logs.join('\n')}`);
  assert.deepEqual(page.pageErrors, []);
});

test('once the user has closed the log, a task start leaves it closed', async () => {
  const log = page.locator('#task-log');
  if (!(await log.isVisible())) await page.locator('[data-action="toggle-log"]').click();
  await page.locator('[data-action="toggle-log"]').click();
  assert.equal(await log.isVisible(), false);
  await page.locator('#task-dock .task-buttons button', { hasText: '情報補完' }).click();
  await page.locator('.toast', { hasText: '情報補完処理を終了しました' }).waitFor({ timeout: 20000 });
  assert.equal(await log.isVisible(), false);
  const height = await page.evaluate(() => window.innerHeight);
  await page.locator('[data-action="toggle-log"]').click();
  assert.ok((await log.boundingBox()).height <= height * 0.2, 'the log takes more than a fifth of the window');
});

test('a task the user cancelled ends as cancelled, not as finished', async () => {
  await waitIdle(server);
  let cancelled = { is_running: true, task_name: 'サムネイル生成', progress_str: '1 / 4 件', percent: 25, cancel_requested: true };
  await page.route('**/api/status', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify(cancelled) }));
  await eventually(async () => assert.equal(await page.locator('#cancel-task').textContent(), '中止を要求済み'));
  cancelled = { ...cancelled, is_running: false, cancel_requested: false };
  await page.locator('.toast', { hasText: '「サムネイル生成」を中止しました' }).waitFor();
  await eventually(async () => assert.equal(await page.locator('#task-name').textContent(), 'サムネイル生成（中止）'));
  await page.unroute('**/api/status');
});

test('a folder path with a comma is refused with a message and nothing is saved', async () => {
  const before = (await server.get('/api/settings')).video_dir;
  await page.locator('[data-action="open-settings"]').click();
  const dialog = page.locator('dialog.modal-settings[open]');
  await dialog.locator('#settings-folders').fill(`${before}\n${join(server.videos, 'a,b')}`);
  await dialog.locator('button', { hasText: '保存' }).click();
  await eventually(async () => assert.match(await dialog.locator('#settings-folders-error').textContent(), /カンマ（,）を含むフォルダは登録できません/));
  assert.equal(await dialog.locator('#settings-folders').getAttribute('aria-invalid'), 'true');
  assert.equal((await server.get('/api/settings')).video_dir, before);
  await dialog.locator('button', { hasText: 'キャンセル' }).click();
});

test('a preference changed just before the tab closes is kept', async () => {
  const other = await openPage(browser, server.url);
  await other.locator('[data-action="view-list"]').click();
  await other.close({ runBeforeUnload: true });
  await eventually(async () => assert.equal((await server.get('/api/ui-settings')).view, 'list'));
});

test('the cleanup from the dock asks first and then runs, with or without the server\'s preview', async () => {
  await waitIdle(server);
  unlinkSync(join(chosen(), 'a.mp4'));
  await page.locator('#task-dock .task-buttons button', { hasText: 'リンク切れ整理' }).click();
  const dialog = page.locator('dialog[open]');
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /ファイルが見つからない/);
  await dialog.locator('button', { hasText: '整理する' }).click();
  await server.waitForLog('■ 整理完了！存在しない 1 件', 20000);
  assert.deepEqual(page.pageErrors, []);
});
