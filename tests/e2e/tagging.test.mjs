// Tags through the page: bulk add on a selection, the tag field's refusals, renaming from the
// tree, and editing one video's tags with completion.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { card, eventually, useKestrava } from './harness.mjs';

let server;
let page;

const chips = (name) => card(page, name).locator('.card-tags .chip').allTextContents();
const tagsOnServer = async (name) => (await server.get('/api/videos')).find((r) => r.filename === name).tags;
const treeLabel = (path) => page.locator(`#tag-tree .tree-label[data-path="${path}"]`);

useKestrava({}, (s) => ({ server, page } = s));

async function selectTwo() {
  await card(page, '夏の海.mp4').locator('.card-name').click();
  await card(page, 'city_walk.mkv').locator('.card-name').click({ modifiers: ['Control'] });
  await eventually(async () => assert.equal(await page.locator('.selection-count').textContent(), '2 件を選択中'));
}

async function openAddDialog() {
  await page.locator('#selection-bar .menu-button', { hasText: 'タグ' }).click();
  await page.locator('[role="menuitem"]', { hasText: 'タグを追加' }).click();
  return page.locator('dialog[open]');
}

test('the tag field refuses a comma and an empty tag, and sends nothing', async () => {
  await selectTwo();
  const dialog = await openAddDialog();
  const posted = [];
  page.on('request', (request) => { if (request.url().includes('/api/videos/bulk_tags')) posted.push(request.url()); });
  const cases = [['a,b', 'カンマ'], ['   ', 'タグを入力してください'], ['/先頭', '「/」']];
  for (const [text, message] of cases) {
    await dialog.locator('.tag-input').fill(text);
    await dialog.locator('button', { hasText: '追加' }).click();
    await eventually(async () => assert.match(await dialog.locator('.field-error').textContent(), new RegExp(message)));
  }
  await dialog.locator('button', { hasText: 'キャンセル' }).click();
  assert.deepEqual(posted, []);
  assert.equal(await tagsOnServer('夏の海.mp4'), '');
});

test('a tag added in bulk shows on the cards and in the tree', async () => {
  await selectTwo();
  const dialog = await openAddDialog();
  await dialog.locator('.tag-input').fill('お気に入り/春');
  await dialog.locator('.tag-input').press('Enter');
  await dialog.waitFor({ state: 'detached' });
  for (const name of ['夏の海.mp4', 'city_walk.mkv']) {
    await eventually(async () => assert.deepEqual(await chips(name), ['お気に入り/春']));
    assert.equal(await tagsOnServer(name), 'お気に入り/春');
  }
  assert.deepEqual(await chips('会議の記録.mp4'), []);
  await eventually(async () => assert.equal(await treeLabel('お気に入り').locator('.tree-count').textContent(), '2'));
});

test('a rename from the tree says how many videos it touches, then changes every card', async () => {
  await treeLabel('お気に入り').hover();
  await page.locator('#tag-tree [data-action="tree-rename"][data-path="お気に入り"]').click();
  const dialog = page.locator('dialog[open]');
  assert.match(await dialog.locator('.dialog-impact').textContent(), /^2 件の動画/);
  await dialog.locator('.tag-input').fill('推し');
  await dialog.locator('button', { hasText: '名前を変更' }).click();
  await dialog.waitFor({ state: 'detached' });
  for (const name of ['夏の海.mp4', 'city_walk.mkv']) {
    await eventually(async () => assert.deepEqual(await chips(name), ['推し/春']));
    assert.equal(await tagsOnServer(name), '推し/春');
  }
  assert.equal(await treeLabel('お気に入り').count(), 0);
  assert.equal(await treeLabel('推し').locator('.tree-count').textContent(), '2');
});

test("one video's tags are edited with completion from the tags in use", async () => {
  await card(page, '会議の記録.mp4').locator('.card-name').click();
  await page.keyboard.press('t');
  const dialog = page.locator('dialog[open]');
  const input = dialog.locator('.tag-input');
  const options = await dialog.locator('datalist option').evaluateAll((nodes) => nodes.map((n) => n.value));
  assert.ok(options.includes('推し/春'), `completion offers ${options}`);
  await input.fill('推し/春');
  await input.press('Enter');
  await input.fill('議事録');
  await input.press('Enter');
  await input.fill('議事録');
  await input.press('Enter');                       // the same tag twice stays one chip
  assert.deepEqual(await dialog.locator('.chip-editable > span').allTextContents(), ['推し/春', '議事録']);
  await dialog.locator('button', { hasText: '保存' }).click();
  await dialog.waitFor({ state: 'detached' });
  await eventually(async () => assert.deepEqual(await chips('会議の記録.mp4'), ['推し/春', '議事録']));
  assert.equal(await tagsOnServer('会議の記録.mp4'), '推し/春, 議事録');
  assert.equal(await treeLabel('推し').locator('.tree-count').textContent(), '3');
  assert.deepEqual(page.pageErrors, []);
});
