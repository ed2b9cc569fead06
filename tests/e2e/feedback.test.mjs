// Quiet feedback and conditions in view: a scan and the steps that follow it by themselves in
// one toast, the log that stays closed through them and opens for an error line, at most three
// toasts with the undo toasts waiting, every condition a chip with its ×, a range of 60〜10
// marked and left out, a kept filter shown at open, and the log's height and the tree's open
// branches kept across reloads and a rename.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, cardNames, CARDS, CLIPS, eventually, useKestrava, waitIdle } from './harness.mjs';

let server;
let page;

useKestrava({
  fill: false,
  prepare: async ({ server: s }) => s.post('/api/settings', { video_dir: s.videos, thumb_size: 160 }),
}, (s) => ({ server, page } = s));

/** Every toast the page shows, each with the texts it showed in turn, and the most shown at once. */
function recordToasts() {
  const seen = [];
  let most = 0;
  window.toastRecord = () => ({ most, toasts: seen.map((e) => ({ texts: e.texts, shown: e.node.isConnected, undo: Boolean(e.node.querySelector('.toast-action')) })) });
  new MutationObserver(() => {
    const box = document.getElementById('toasts');
    if (!box) return;
    most = Math.max(most, box.children.length);
    for (const node of box.children) {
      let entry = seen.find((e) => e.node === node);
      if (!entry) { entry = { node, texts: [] }; seen.push(entry); }
      const text = node.querySelector('.toast-text')?.textContent ?? '';
      if (entry.texts.at(-1) !== text) entry.texts.push(text);
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

const toastRecord = () => page.evaluate(() => window.toastRecord());
const log = () => page.locator('#task-log');
const chipTexts = () => page.locator('#filter-chips .filter-chip-text').allTextContents();
const chip = (label) => page.locator('#filter-chips .filter-chip', { hasText: label });

test('a scan and the steps that follow it tell in one toast, updated in place, and the log stays closed', async () => {
  await page.addInitScript(recordToasts);
  await page.reload();
  await page.waitForSelector('#results-state[data-state="empty"]', { state: 'attached' });
  assert.equal(await log().isVisible(), false);
  await page.locator('#task-dock .task-buttons button', { hasText: 'スキャン' }).click();
  await server.waitForLog('■ サムネイル生成処理を終了しました。', 60000);
  await server.waitForLog('■ フィルムストリップ生成処理を終了しました。', 60000);
  await waitIdle(server);
  await eventually(async () => {
    const { toasts } = await toastRecord();
    assert.equal(toasts.length, 1, JSON.stringify(toasts));
    const last = toasts[0].texts.at(-1);
    for (const line of [`スキャン終了！ 新規追加: ${CLIPS.length}件`, '情報補完処理を終了しました。', 'サムネイル生成処理を終了しました。', 'フィルムストリップ生成処理を終了しました。']) {
      assert.ok(last.includes(line), `"${line}" is not in the toast:\n${last}`);
    }
    // Each step showed its start in the same toast before its end.
    assert.ok(toasts[0].texts.some((t) => t.includes('情報補完: 開始しました')), toasts[0].texts.join('\n---\n'));
  }, 20000);
  assert.equal(await log().isVisible(), false);
  assert.match(await page.locator('[data-action="toggle-log"]').getAttribute('class'), /unread/);
  assert.deepEqual(page.pageErrors, []);
});

test('a file that cannot be opened writes an error line, and the log opens by itself for it', async () => {
  const broken = join(server.videos, '壊れた動画.mp4');
  writeFileSync(broken, Buffer.alloc(4096, 7));
  // Closed by the user: still an error line opens it.
  if (await log().isVisible()) await page.locator('[data-action="toggle-log"]').click();
  assert.equal(await log().isVisible(), false);
  await page.locator('#task-dock .task-buttons button', { hasText: 'スキャン' }).click();
  await server.waitForLog(`開けません: ${broken}`, 60000);
  await eventually(async () => assert.equal(await log().isVisible(), true), 15000);
  assert.match(await log().textContent(), /開けません: .*壊れた動画\.mp4/);
  // The chain after this scan ends with its film strips, the second strip run of the file.
  const stripRuns = async () => (await server.logs()).filter((l) => l.includes('■ フィルムストリップ生成処理を終了しました。')).length;
  await eventually(async () => assert.equal(await stripRuns(), 2), 60000);
  await waitIdle(server);
});

test('at most three toasts: the oldest without an undo goes first, and an undo toast outlives any time limit', async () => {
  await page.clock.install();
  await page.reload();
  await page.locator(CARDS).first().waitFor();
  const shown = () => page.locator('#toasts .toast-text').allTextContents();
  await page.evaluate(async () => {
    const { toast } = await import('/static/static/toast.js');
    toast('A 元に戻せます', 'success', { label: '元に戻す', run: () => {} });
    toast('B お知らせ');
    toast('C お知らせ');
    toast('D お知らせ');
  });
  assert.deepEqual(await shown(), ['A 元に戻せます', 'C お知らせ', 'D お知らせ']);
  // Three undo toasts and one more: the oldest undo goes, as nothing else can.
  await page.evaluate(async () => {
    const { toast } = await import('/static/static/toast.js');
    for (const name of ['E', 'F', 'G']) toast(`${name} 元に戻せます`, 'success', { label: '元に戻す', run: () => {} });
  });
  assert.deepEqual(await shown(), ['E 元に戻せます', 'F 元に戻せます', 'G 元に戻せます']);
  await page.evaluate(() => { for (const b of document.querySelectorAll('#toasts .toast-close')) b.click(); });

  // A hide waits for its undo however long it takes; the plain toast beside it goes.
  const [first] = await cardNames(page);
  await card(page, first).locator('.card-name').click();
  await page.keyboard.press('h');
  const undo = page.locator('.toast', { hasText: '非表示にしました' });
  await undo.waitFor();
  await page.evaluate(async () => (await import('/static/static/toast.js')).toast('一時的なお知らせ'));
  await page.clock.fastForward('10:00');
  await page.locator('.toast', { hasText: '一時的なお知らせ' }).waitFor({ state: 'detached' });
  assert.equal(await undo.count(), 1);
  assert.equal((await server.get('/api/videos')).find((r) => r.filename === first)?.comment3, '');
  await undo.locator('.toast-action', { hasText: '元に戻す' }).click();
  await eventually(async () => assert.ok((await cardNames(page)).includes(first)));
  assert.equal(await undo.count(), 0);
  assert.deepEqual(page.pageErrors, []);
});

test('each condition set on the page shows a chip; its × takes away that one, すべて解除 all of them', async () => {
  await server.post(`/api/videos/${(await server.get('/api/videos')).find((r) => r.filename === '夏の海.mp4').id}/tags`, { tags: '旅行/夏' });
  await page.reload();
  await page.locator(CARDS).first().waitFor();
  assert.equal(await page.locator('#filter-chips').isVisible(), false);
  await page.locator('#tag-tree .tree-label[data-path="旅行"]').click();
  await page.locator('#filter-stars').selectOption('1');
  await page.locator('#filter-thumbs').selectOption('with');
  await page.locator('#search').fill('夏');
  await eventually(async () => assert.deepEqual(await chipTexts(), ['タグ: 旅行', '★1 以上', 'サムネイルあり', '検索: 夏']));

  await chip('★1 以上').locator('button').click();
  await eventually(async () => assert.deepEqual(await chipTexts(), ['タグ: 旅行', 'サムネイルあり', '検索: 夏']));
  assert.equal(await page.locator('#filter-stars').inputValue(), '0');
  assert.deepEqual(await cardNames(page), ['夏の海.mp4']);
  await chip('検索: 夏').locator('button').click();
  await eventually(async () => assert.deepEqual(await chipTexts(), ['タグ: 旅行', 'サムネイルあり']));
  assert.equal(await page.locator('#search').inputValue(), '');

  await page.locator('#filter-untagged').check();
  await eventually(async () => assert.deepEqual(await chipTexts(), ['タグなし', 'サムネイルあり']));
  await page.locator('#filter-chips button', { hasText: 'すべて解除' }).click();
  await eventually(async () => assert.equal(await page.locator('#filter-chips').isVisible(), false));
  assert.equal(await page.locator('#filter-untagged').isChecked(), false);
  assert.equal(await page.locator('#filter-thumbs').inputValue(), 'all');
  await eventually(async () => assert.equal((await cardNames(page)).length, CLIPS.length + 1));
});

test('a range of 60〜10 is marked in the detailed filter and left out, while the folder beside it applies', async () => {
  await page.locator('[data-action="open-find"]').click();
  const dialog = page.locator('dialog.modal-find[open]');
  await dialog.locator('#find-minutes-lo').fill('60');
  await dialog.locator('#find-minutes-hi').fill('10');
  assert.equal(await dialog.locator('#find-minutes-lo').getAttribute('aria-invalid'), 'true');
  assert.equal(await dialog.locator('#find-minutes-hi').getAttribute('aria-invalid'), 'true');
  assert.match(await dialog.locator('#find-minutes-error').textContent(), /下限が上限より大きい/);
  await dialog.locator('#find-gigabytes-lo').fill('1');
  await dialog.locator('#find-gigabytes-hi').fill('2');
  assert.equal(await dialog.locator('#find-gigabytes-lo').getAttribute('aria-invalid'), 'false');
  await dialog.locator('#find-gigabytes-lo').fill('');
  await dialog.locator('#find-gigabytes-hi').fill('');
  await dialog.locator('#find-folder').fill(join(server.videos, '旅行'));
  await dialog.locator('button', { hasText: '絞り込む' }).click();
  await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['city_walk.mkv', '夏の海.mp4']));
  assert.deepEqual(await chipTexts(), ['長さ: 60〜10 分（無効）', 'フォルダ: 旅行']);
  assert.match(await chip('長さ').getAttribute('class'), /invalid/);
  assert.equal(await chip('フォルダ').getAttribute('title'), `フォルダ: ${join(server.videos, '旅行')}`);
});

test('a kept filter is shown as chips as soon as the page opens, and works as before', async () => {
  await eventually(async () => assert.equal((await server.get('/api/ui-settings')).filters?.find?.folder, join(server.videos, '旅行')));
  await page.reload();
  await page.locator(CARDS).first().waitFor();
  assert.deepEqual(await chipTexts(), ['長さ: 60〜10 分（無効）', 'フォルダ: 旅行']);
  assert.deepEqual((await cardNames(page)).sort(), ['city_walk.mkv', '夏の海.mp4']);
  await chip('フォルダ').locator('button').click();
  await chip('長さ').locator('button').click();
  await eventually(async () => assert.equal((await cardNames(page)).length, CLIPS.length + 1));
  assert.equal(await page.locator('[data-action="open-find"]').textContent(), '詳しい絞り込み');
});

test("the log's height and the tree's open branches are kept across reloads, and a renamed tag keeps its branch open", async () => {
  const twisty = (path) => page.locator(`#tag-tree [data-action="tree-toggle"][data-path="${path}"]`);
  const kept = () => server.get('/api/ui-settings');
  assert.equal(await log().isVisible(), true);               // as the error line left it
  const before = (await log().boundingBox()).height;
  await page.locator('#dock-splitter').focus();
  for (let i = 0; i < 3; i += 1) await page.keyboard.press('ArrowUp');
  const height = Math.round((await log().boundingBox()).height);
  assert.equal(height, Math.round(before) + 60);
  if ((await twisty('旅行').getAttribute('aria-expanded')) !== 'true') await twisty('旅行').click();
  await eventually(async () => {
    const prefs = await kept();
    assert.equal(prefs.panels.log_height, height);
    assert.deepEqual(prefs.tree?.open, ['旅行']);
  });

  await page.reload();
  await page.locator(CARDS).first().waitFor();
  assert.equal(await log().isVisible(), true);
  assert.equal(Math.round((await log().boundingBox()).height), height);
  assert.equal(await twisty('旅行').getAttribute('aria-expanded'), 'true');
  await page.locator('#tag-tree .tree-label[data-path="旅行/夏"]').waitFor();

  await page.locator('#tag-tree [data-action="tree-rename"][data-path="旅行"]').click();
  const dialog = page.locator('dialog[open]');
  await dialog.locator('.tag-input').fill('旅');
  await dialog.locator('button', { hasText: '名前を変更' }).click();
  await dialog.waitFor({ state: 'detached' });
  await page.locator('#tag-tree .tree-label[data-path="旅/夏"]').waitFor();
  await eventually(async () => assert.deepEqual((await kept()).tree?.open, ['旅']));
  await page.reload();
  await page.locator('#tag-tree .tree-label[data-path="旅/夏"]').waitFor();
  assert.equal(await twisty('旅').getAttribute('aria-expanded'), 'true');
  assert.deepEqual(page.pageErrors, []);
});
