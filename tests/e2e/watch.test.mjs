// New files arrive by themselves: the task dock tells how many folders are watched and names
// one that cannot be, a video copied into a listed folder appears on the page without a
// reload, and the settings dialog switches the watcher.
import assert from 'node:assert/strict';
import { cpSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, ensureOutput, eventually, OUTPUT, useKestrava } from './harness.mjs';

let server;
let page;

useKestrava({
  fill: false,
  prepare: async (setup) => {
    await setup.server.post('/api/settings', { video_dir: setup.server.videos, thumb_size: 160 });
    await setup.server.get('/api/start-scan');
    await setup.server.waitForLog('■ スキャン終了');
    // Small times, so that the page sees the copy well within its 15 s.
    await setup.server.post('/api/watch-settings', { enabled: true, quiet_ms: 300, size_look_ms: 200 });
  },
}, (s) => ({ server, page } = s));

const dock = () => page.locator('#watch-status');

test('a video copied into a watched folder appears on the page within 15 s, with no reload', async () => {
  await eventually(async () => assert.equal(await dock().locator('.watch-count').textContent(), '監視中: 1 フォルダ'), 15000);
  const clip = readdirSync(join(OUTPUT, 'clips')).find((name) => name.endsWith('.mp4'));
  const target = join(server.videos, '新着');
  mkdirSync(target, { recursive: true });
  const copiedAt = Date.now();
  cpSync(join(OUTPUT, 'clips', clip), join(target, '届いたばかり.mp4'));
  await card(page, '届いたばかり.mp4').waitFor({ timeout: 15000 });
  console.log(`# watcher: the copied video was on the page ${((Date.now() - copiedAt) / 1000).toFixed(1)} s after the copy`);
  assert.deepEqual(page.pageErrors, []);
});

test('a folder that cannot be watched is named with its reason, and the dock fits at 900, 1280 and 1920 px', async () => {
  const missing = join(server.work, '外付けディスク');
  await server.post('/api/settings', { video_dir: `${server.videos}\n${missing}`, thumb_size: 160 });
  await eventually(async () => assert.match(await dock().locator('.watch-problem').textContent(), new RegExp(`監視できません: ${missing}: `)), 15000);
  assert.equal(await dock().locator('.watch-count').textContent(), '監視中: 1 フォルダ');
  assert.match(await dock().getAttribute('title'), /監視できません: /);
  ensureOutput();
  const dockHeight = () => page.locator('#task-dock .task-bar').evaluate((bar) => bar.getBoundingClientRect().height);
  for (const width of [900, 1280, 1920]) {
    await page.setViewportSize({ width, height: 720 });
    await page.locator('#task-dock').screenshot({ path: join(OUTPUT, `watch-dock-${width}.png`) });
    const box = await dock().boundingBox();
    for (const other of ['#task-status', '#task-dock .log-toggle', '#task-dock .task-buttons']) {
      const o = await page.locator(other).boundingBox();
      const apart = o.x + o.width <= box.x + 0.5 || box.x + box.width <= o.x + 0.5 ||
        o.y + o.height <= box.y + 0.5 || box.y + box.height <= o.y + 0.5;
      assert.ok(apart, `${other} and the watcher's line overlap at ${width} px`);
    }
    // The line gives way rather than wrapping the task buttons onto another row.
    const shown = await dockHeight();
    await dock().evaluate((n) => { n.style.display = 'none'; });
    const without = await dockHeight();
    await dock().evaluate((n) => { n.style.display = ''; });
    assert.equal(shown, without, `the watcher's line makes the dock taller at ${width} px`);
    if (width >= 1280) {
      const count = await dock().locator('.watch-count').boundingBox();
      assert.ok(count.width > 0 && count.x + count.width <= box.x + box.width + 0.5, `the count is in view at ${width} px`);
    }
  }
  await page.setViewportSize({ width: 1280, height: 720 });
  await server.post('/api/settings', { video_dir: server.videos, thumb_size: 160 });
});

test('the settings dialog switches the watcher off and on', async () => {
  await page.locator('[data-action="open-settings"]').click();
  let dialog = page.locator('dialog.modal-settings[open]');
  const box = dialog.locator('#settings-watch');
  await eventually(async () => assert.equal(await box.isEnabled(), true));
  assert.equal(await box.isChecked(), true);
  await dialog.locator('section', { has: page.locator('#settings-watch') }).screenshot({ path: join(ensureOutput(), 'watch-settings-1280.png') });
  await box.uncheck();
  await dialog.locator('button', { hasText: '保存' }).click();
  await eventually(async () => assert.equal(await dock().locator('.watch-count').textContent(), 'フォルダ監視: オフ'));
  assert.equal((await server.get('/api/watch-settings')).enabled, false);
  assert.equal((await server.get('/api/watch-settings')).quiet_ms, 300, 'the times stay as they were');

  await page.locator('[data-action="open-settings"]').click();
  dialog = page.locator('dialog.modal-settings[open]');
  await eventually(async () => assert.equal(await dialog.locator('#settings-watch').isEnabled(), true));
  await dialog.locator('#settings-watch').check();
  await dialog.locator('button', { hasText: '保存' }).click();
  await eventually(async () => assert.equal(await dock().locator('.watch-count').textContent(), '監視中: 1 フォルダ'));
});
