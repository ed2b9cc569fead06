// Keyboard-first triage and the actions on a selection: stars by number keys, hiding with H
// and the hidden list, playing a selection as a playlist, Enter to play, Delete to delete.
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, cardNames, clipPath, CLIPS, eventually, useKestrava } from './harness.mjs';

let server;
let page;

const record = async (name, hidden = false) => (await server.get(`/api/videos?show_ignored=${hidden}`)).find((r) => r.filename === name);
/** The hide requests the page sends from now on, until stop(). */
function hideRequests() {
  const list = [];
  const note = (request) => { if (new URL(request.url()).pathname === '/api/videos/remove_from_db') list.push(request.postData()); };
  page.on('request', note);
  return { list, stop: () => page.off('request', note) };
}
const focusedName = () => page.locator('.card.focused .card-name').textContent();

useKestrava({}, (s) => ({ server, page } = s));

test('number keys set the stars of the focused video', async () => {
  await card(page, '夏の海.mp4').locator('.card-name').click();
  for (const key of ['4', '0', '5']) {
    await page.keyboard.press(key);
    const stars = Number(key);
    await eventually(async () => assert.equal(await card(page, '夏の海.mp4').locator('.stars').textContent(), '★'.repeat(stars) + '☆'.repeat(5 - stars)));
    await eventually(async () => assert.equal((await record('夏の海.mp4')).star_count, stars));
  }
});

test('H hides the video, the focus moves on, and the hidden list shows it with a placeholder', async () => {
  const before = await cardNames(page);
  const first = before[0];
  const sent = hideRequests();
  await card(page, first).locator('.card-name').click();
  await page.keyboard.press('h');
  await eventually(async () => assert.deepEqual(await cardNames(page), before.slice(1)));
  assert.equal(await focusedName(), before[1]);
  // Held back while the undo is offered; closing the toast sends it, once.
  assert.deepEqual(sent.list, []);
  assert.equal((await record(first)).comment3, '');
  await page.locator('.toast', { hasText: '非表示にしました' }).locator('[data-action="close-toast"]').click();
  await eventually(async () => assert.equal((await record(first, true))?.comment3, 'ignored'));
  sent.stop();
  assert.equal(sent.list.length, 1);

  await page.locator('[data-action="show-hidden"]').click();
  await eventually(async () => assert.deepEqual(await cardNames(page), [first]));
  // Hiding removes the frame images and clears has_thumbnail; the old cover file stays on
  // disk, and the page must not show it.
  const cover = card(page, first).locator('.cover');
  assert.match(await cover.getAttribute('class'), /no-cover/);
  assert.equal(await cover.locator('img').getAttribute('src'), null);

  await card(page, first).locator('.card-name').click();
  await page.keyboard.press('h');                 // in the hidden list, H restores
  await eventually(async () => assert.equal(await page.locator('#results-state').getAttribute('data-state'), 'empty-hidden'));
  await page.locator('[data-action="show-library"]').first().click();
  await eventually(async () => assert.equal((await cardNames(page)).length, CLIPS.length));
});

test('a hide taken back in its toast never reaches the server: the video keeps its frames', async () => {
  const before = await cardNames(page);
  const name = (await server.get('/api/videos')).find((r) => r.has_thumbnail && before.includes(r.filename)).filename;
  const sent = hideRequests();
  await card(page, name).locator('.card-name').click();
  await page.keyboard.press('h');
  await eventually(async () => assert.deepEqual(await cardNames(page), before.filter((n) => n !== name)));
  await page.locator('.toast', { hasText: '非表示にしました' }).locator('.toast-action', { hasText: '元に戻す' }).click();
  await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), [...before].sort()));
  await page.locator('.toast', { hasText: '元に戻しました' }).waitFor();
  // Another request after the undo: had the hide gone out, it would be in before this one.
  assert.equal((await record(name)).has_thumbnail, true);
  await page.evaluate(() => fetch('/api/heartbeat'));
  sent.stop();
  assert.deepEqual(sent.list, []);
  assert.equal((await record(name)).comment3, '');
});

test('a hide still held back goes out as the page is left', async () => {
  const name = (await cardNames(page))[0];
  await card(page, name).locator('.card-name').click();
  await page.keyboard.press('h');
  await page.locator('.toast', { hasText: '非表示にしました' }).waitFor();
  assert.equal((await record(name)).comment3, '');
  await page.reload();
  await eventually(async () => assert.equal((await record(name, true))?.comment3, 'ignored'));
  await page.locator('[data-action="show-hidden"]').click();
  await eventually(async () => assert.ok((await cardNames(page)).includes(name)));
  await card(page, name).locator('.card-name').click();
  await page.keyboard.press('h');                 // restores from the hidden list, as before
  await page.locator('[data-action="show-library"]').first().click();
  await eventually(async () => assert.ok((await cardNames(page)).includes(name)));
});

test('playing the selection writes the playlist and hands it to the system player', async () => {
  const names = ['夏の海.mp4', 'city_walk.mkv'];
  await card(page, names[0]).locator('.card-name').click();
  await card(page, names[1]).locator('.card-name').click({ modifiers: ['Control'] });
  await page.locator('#selection-bar .menu-button', { hasText: '再生' }).click();
  await page.locator('[role="menuitem"]', { hasText: 'プレイリストで再生' }).click();
  await page.locator('.toast', { hasText: '2 件をプレイリストで再生します' }).waitFor();
  const playlist = join(server.work, 'temp_playlist.m3u8');
  const ids = await Promise.all(names.map(async (n) => (await record(n)).id));
  const inIdOrder = names.map((n, i) => ({ n, id: ids[i] })).sort((a, b) => a.id - b.id)
    .map(({ n }) => clipPath(server, CLIPS.find((c) => c.name === n)));
  assert.equal(readFileSync(playlist, 'utf8'), ['#EXTM3U', ...inIdOrder, ''].join('\n'));
  assert.ok(server.xdgCalls().includes(playlist), `xdg-open calls: ${server.xdgCalls()}`);
  for (const n of names) assert.equal((await record(n)).play_count, 1);

  await card(page, '会議の記録.mp4').locator('.card-name').click();
  await page.keyboard.press('Enter');
  const path = clipPath(server, CLIPS.find((c) => c.name === '会議の記録.mp4'));
  await eventually(() => assert.ok(server.xdgCalls().includes(path), `xdg-open calls: ${server.xdgCalls()}`));
});

test('an error reply is shown in a toast', async () => {
  const clip = CLIPS.find((c) => c.name === 'Life Game.mov');
  const { unlinkSync } = await import('node:fs');
  unlinkSync(clipPath(server, clip));
  await card(page, clip.name).locator('.card-name').click();
  await page.keyboard.press('Enter');
  // The server's message, with the video's name and a next step.
  await page.locator('.toast-error', { hasText: `「${clip.name}」のファイルが見つかりません。` }).waitFor();
  assert.match(await page.locator('.toast-error').last().textContent(), /リンク切れ整理/);
});

test('Delete asks, naming how many files go from disk, then deletes them', async () => {
  const name = '会議の記録.mp4';
  const path = clipPath(server, CLIPS.find((c) => c.name === name));
  await card(page, name).locator('.card-name').click();
  await page.keyboard.press('Delete');
  const dialog = page.locator('dialog[open]');
  assert.match(await dialog.textContent(), /1 件の動画ファイルをディスクから削除します/);
  await dialog.locator('button', { hasText: 'キャンセル' }).click();
  assert.ok(existsSync(path));

  await page.keyboard.press('Delete');
  await page.locator('dialog[open] .button-danger').click();
  await eventually(async () => assert.ok(!(await cardNames(page)).includes(name)));
  assert.ok(!existsSync(path));
  assert.equal(await record(name), undefined);
  assert.deepEqual(page.pageErrors, []);
});
