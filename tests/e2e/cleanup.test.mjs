// The missing-file cleanup's confirmation: what would go, folder by folder, and the videos of
// a folder that cannot be reached kept unless the user says otherwise. Runs against the
// stand-in server, which has the preview route.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, renameSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { eventually, useStandIn } from './harness.mjs';

let url;
let page;
const post = (path, body) => fetch(url + path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
const get = async (path) => (await fetch(url + path)).json();
const idle = async () => { while ((await get('/api/status')).is_running) await new Promise((r) => setTimeout(r, 50)); };

// Four files in two folders, scanned; then one file goes, and one whole folder cannot be reached.
const work = mkdtempSync(join(tmpdir(), 'kestrava-cleanup-'));
for (const [dir, name] of [['local', 'a.mp4'], ['local', 'b.mp4'], ['nas', 'c.mp4'], ['nas', 'd.mp4']]) {
  mkdirSync(join(work, dir), { recursive: true });
  writeFileSync(join(work, dir, name), 'v');
}
useStandIn({
  workdir: work,
  prepare: async (s) => {
    url = s.url;
    await post('/api/settings', { video_dir: `${join(work, 'local')}\n${join(work, 'nas')}`, thumb_size: 160 });
    await get('/api/start-scan');
    await new Promise((r) => setTimeout(r, 50));
    await idle();
    unlinkSync(join(work, 'local', 'a.mp4'));
    renameSync(join(work, 'nas'), join(work, 'nas-offline'));
  },
}, (s) => ({ url, page } = s));
after(() => rmSync(work, { recursive: true, force: true }));

test('the confirmation names each folder, keeps the unreachable one, and the cleanup keeps its videos', async () => {
  await page.locator('#task-dock .task-buttons button', { hasText: 'リンク切れ整理' }).click();
  const dialog = page.locator('dialog[open]');
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /ファイルが見つからない 1 件の登録を/);
  assert.match(await dialog.textContent(), new RegExp(`${join(work, 'nas').replaceAll('/', '\\/')} に接続できません: 2 件は残します`));
  assert.match(await dialog.textContent(), /local: 1 件が見つかりません/);
  assert.equal(await dialog.locator('#cleanup-remove-unreachable').isChecked(), false);
  const launched = page.waitForRequest((r) => r.url().includes('/api/clean-ghosts?'));
  await dialog.locator('button', { hasText: '整理する' }).click();
  assert.match((await launched).url(), /keep_unreachable=true/);
  await eventually(async () => {
    const names = (await get('/api/videos')).map((r) => r.filename).sort();
    assert.deepEqual(names, ['b.mp4', 'c.mp4', 'd.mp4']);
  });
});

test('with the box ticked, the unreachable folder\'s videos go too', async () => {
  await idle();
  await page.locator('#task-dock .task-buttons button', { hasText: 'リンク切れ整理' }).click();
  const dialog = page.locator('dialog[open]');
  await dialog.locator('#cleanup-remove-unreachable').check();
  const launched = page.waitForRequest((r) => r.url().includes('/api/clean-ghosts?'));
  await dialog.locator('button', { hasText: '整理する' }).click();
  assert.match((await launched).url(), /keep_unreachable=false/);
  await eventually(async () => assert.deepEqual((await get('/api/videos')).map((r) => r.filename), ['b.mp4']));
  assert.deepEqual(page.pageErrors, []);
});
