// Files that cannot be opened, through the real server: the "読めない動画" filter lists them
// with their reason, the next generation passes them over and says so, "失敗したものを再試行"
// tries them again, and a file that has become a video leaves the list.
import assert from 'node:assert/strict';
import { copyFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { CARDS, CLIPS, clipPath, eventually, fillCatalogue, useKestrava, waitIdle } from './harness.mjs';

let server;
let page;
let broken;

const taskButton = (label) => page.locator('#task-dock .task-buttons button', { hasText: label });
const logText = () => page.locator('#task-log').textContent();
const count = (text, part) => text.split(part).length - 1;

useKestrava({
  fill: false,
  prepare: async ({ server: s }) => {
    broken = join(s.videos, '壊れた動画.mp4');
    writeFileSync(broken, 'これは動画ではありません');
    await fillCatalogue(s);
  },
}, (s) => ({ server, page } = s));

test('the unreadable filter lists the file that did not open, with its reason', async () => {
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), CLIPS.length + 1));
  await page.selectOption('#filter-thumbs', 'unreadable');
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), 1));
  const only = page.locator(CARDS).first();
  assert.equal(await only.locator('.card-name').textContent(), '壊れた動画.mp4');
  assert.equal(await only.locator('.card-media').textContent(), '読めません: 動画として読めない内容です');
});

test('generation passes the unchanged file over and says so; the retry button tries it again', async () => {
  const line = `開けません: ${broken}: 動画として読めない内容です`;
  await taskButton('サムネイル生成').click();
  await eventually(async () => assert.match(await logText(), /前回開けなかった動画 1 件は変わっていないため飛ばしました/), 20000);
  await waitIdle(server);
  const before = count(await logText(), line);

  await taskButton('失敗したものを再試行').click();
  await eventually(async () => assert.equal(count(await logText(), line), before + 1), 20000);
  await waitIdle(server);
  assert.equal(page.pageErrors.length, 0, page.pageErrors.join('\n'));
});

test('a file that has become a video gets its frames and leaves the unreadable list', async () => {
  copyFileSync(clipPath(server, CLIPS[0]), broken);
  await taskButton('サムネイル生成').click();
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), 0), 20000);
  await waitIdle(server);
  assert.deepEqual(await server.get('/api/videos/unreadable'), []);
  await page.selectOption('#filter-thumbs', 'all');
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), CLIPS.length + 1));
});
