// Tags through the page: bulk add on a selection, the tag field's refusals, renaming from the
// tree, editing one video's tags with completion, and the undo of a rename or a clearing.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { card, cardNames, eventually, useKestrava } from './harness.mjs';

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

/**
 * Loads the page again and waits until it shows the server's listing: the kept one comes
 * first and may hold other videos in other places, where a click would land on another card.
 */
async function reloadShowing() {
  const listing = await server.get('/api/videos');
  await page.reload();
  await eventually(async () => {
    assert.deepEqual((await cardNames(page)).sort(), listing.map((r) => r.filename).sort());
    for (const r of listing) {
      const tags = [...new Set(String(r.tags ?? '').split(',').map((t) => t.trim()).filter(Boolean))];
      assert.deepEqual(await chips(r.filename), tags, r.filename);
    }
  });
}

/** Stores these exact texts by file name, then loads the page again so that it shows them. */
async function layTexts(texts) {
  const listing = await server.get('/api/videos');
  for (const [name, tags] of Object.entries(texts)) {
    await server.post(`/api/videos/${listing.find((r) => r.filename === name).id}/tags`, { tags });
  }
  await reloadShowing();
}

/** Every tag-changing request the page sends from now on, as { path, body }; stop() ends the count. */
function countTagRequests() {
  const sent = [];
  const listen = (request) => {
    if (request.method() === 'POST' && /\/api\/videos\/(\d+\/tags|[a-z_]*tag[a-z_]*)$/.test(request.url())) {
      sent.push({ path: new URL(request.url()).pathname, body: request.postDataJSON() });
    }
  };
  page.on('request', listen);
  return { sent, stop: () => page.off('request', listen) };
}

const activeFilter = () => page.locator('#tag-tree .tree-row.active .tree-label').getAttribute('data-path');

/** Clicks the undo of the toast saying `message` and waits for the toast that says it is undone. */
async function undoFromToast(message) {
  const undone = page.locator('.toast', { hasText: 'タグの変更を元に戻しました' });
  const before = await undone.count();
  await page.locator('.toast', { hasText: message }).locator('.toast-action', { hasText: '元に戻す' }).click();
  await eventually(async () => assert.equal(await undone.count(), before + 1));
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

test("a rename's undo puts back every changed text exactly, where it merged too and on hidden videos, in one request, and the filter with it", async () => {
  const texts = {
    '夏の海.mp4': '議事録,推し/春 ,  推し',  // the new name is there already: the rename merges it
    'city_walk.mkv': '推し/春',
    '会議の記録.mp4': '推し/春, 議事録',
    'Life Game.mov': 'その他',               // untouched by the rename, so not sent back
  };
  await layTexts(texts);
  // A hidden video is renamed too, though the page does not show it: its undo is as exact.
  const hidden = (await server.get('/api/videos')).find((r) => r.filename === 'Life Game.mov');
  await server.post(`/api/videos/${hidden.id}/tags`, { tags: '推し ,推し/冬' });
  await server.post('/api/videos/remove_from_db', { video_ids: [hidden.id] });
  await reloadShowing();
  await treeLabel('推し').click();
  await eventually(async () => assert.equal(await activeFilter(), '推し'));
  const requests = countTagRequests();
  await treeLabel('推し').hover();
  await page.locator('#tag-tree [data-action="tree-rename"][data-path="推し"]').click();
  const dialog = page.locator('dialog[open]');
  await dialog.locator('.tag-input').fill('議事録');
  await dialog.locator('button', { hasText: '名前を変更' }).click();
  await dialog.waitFor({ state: 'detached' });
  await eventually(async () => assert.deepEqual(await chips('夏の海.mp4'), ['議事録', '議事録/春']));
  assert.equal(await tagsOnServer('夏の海.mp4'), '議事録, 議事録/春');
  assert.equal(await activeFilter(), '議事録', 'the filter follows its tag');

  await undoFromToast('タグ「推し」を「議事録」に変更しました');
  requests.stop();
  const listing = await server.get('/api/videos');
  const idOf = (name) => listing.find((r) => r.filename === name).id;
  assert.deepEqual(requests.sent.map((r) => r.path), ['/api/videos/rename_tag', '/api/videos/tags_batch']);
  const shown = ['夏の海.mp4', 'city_walk.mkv', '会議の記録.mp4'];
  assert.deepEqual(requests.sent[1].body.changes.sort((a, b) => a.video_id - b.video_id),
    [...shown.map((name) => ({ video_id: idOf(name), tags: texts[name] })), { video_id: hidden.id, tags: '推し ,推し/冬' }]
      .sort((a, b) => a.video_id - b.video_id));
  for (const name of shown) assert.equal(listing.find((r) => r.filename === name).tags, texts[name], name);
  const hiddenAfter = (await server.get('/api/videos?show_ignored=true')).find((r) => r.id === hidden.id);
  assert.equal(hiddenAfter.tags, '推し ,推し/冬', 'the hidden video gets its text back');
  await server.post('/api/videos/restore_from_db', { video_ids: [hidden.id] });
  await server.post(`/api/videos/${hidden.id}/tags`, { tags: texts['Life Game.mov'] });
  await eventually(async () => assert.deepEqual(await chips('夏の海.mp4'), ['議事録', '推し/春', '推し']));
  assert.deepEqual(await chips('city_walk.mkv'), ['推し/春']);
  assert.equal(await activeFilter(), '推し', 'the filter goes back with its tag');
  assert.equal(await treeLabel('推し').locator('.tree-count').textContent(), '3');
  await page.locator('#tag-tree [data-action="tree-all"]').click();
  assert.deepEqual(page.pageErrors, []);
});

test("the undo of clearing auto tags or all tags puts back each selected video's exact text in one request", async () => {
  const texts = { '夏の海.mp4': '人物_A,  旅行 ,人物_B/子', 'city_walk.mkv': '人物_A', '会議の記録.mp4': '人物_C' };
  await layTexts(texts);
  await selectTwo();
  const rounds = [
    { item: '自動タグ（人物_）を消去…', confirm: '自動タグを消去', path: '/api/videos/clear_auto_tags', done: '2 件の自動タグを消去しました', after: ['旅行', ''] },
    { item: 'すべてのタグを消去…', confirm: 'タグをすべて消去', path: '/api/videos/clear_tags', done: '2 件のタグを消去しました', after: ['', ''] },
  ];
  for (const round of rounds) {
    const requests = countTagRequests();
    await page.locator('#selection-bar .menu-button', { hasText: 'タグ' }).click();
    await page.locator('[role="menuitem"]', { hasText: round.item }).click();
    await page.locator('dialog[open] button', { hasText: round.confirm }).click();
    await page.locator('.toast', { hasText: round.done }).waitFor();
    assert.deepEqual([await tagsOnServer('夏の海.mp4'), await tagsOnServer('city_walk.mkv')], round.after, round.item);
    await eventually(async () => assert.deepEqual(await chips('city_walk.mkv'), []));

    await undoFromToast(round.done);
    requests.stop();
    assert.deepEqual(requests.sent.map((r) => r.path), [round.path, '/api/videos/tags_batch'], round.item);
    assert.equal(requests.sent[1].body.changes.length, 2, round.item);
    for (const [name, text] of Object.entries(texts)) assert.equal(await tagsOnServer(name), text, `${round.item}: ${name}`);
    await eventually(async () => assert.deepEqual(await chips('夏の海.mp4'), ['人物_A', '旅行', '人物_B/子']));
    assert.deepEqual(await chips('city_walk.mkv'), ['人物_A']);
  }
  assert.deepEqual(page.pageErrors, []);
});
