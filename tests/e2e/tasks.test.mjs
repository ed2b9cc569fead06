// Background tasks from the task dock: an empty catalogue, a scan and a thumbnail run from
// their buttons with the log written (and left closed) and the grid reloading at the end, the
// dock while a task runs, covers appearing from the journal of completed sets while
// thumbnails are made, and a launch that knows a task launched before it has ended.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { CARDS, CLIPS, eventually, useKestrava, waitIdle } from './harness.mjs';

let server;
let page;

const taskButton = (label) => page.locator('#task-dock .task-buttons button', { hasText: label });
const logText = () => page.locator('#task-log').textContent();

useKestrava({
  fill: false,
  // The tasks one by one, each from its button: the steps that follow a scan by themselves are off.
  prepare: async ({ server: s }) => {
    await s.post('/api/settings', { video_dir: s.videos, thumb_size: 160 });
    await s.post('/api/ui-settings', { ui_state: { version: 1, tasks: { follow_scan: false } } });
  },
}, (s) => ({ server, page } = s));

test('an empty catalogue says so and offers settings and a scan', async () => {
  const state = page.locator('#results-state');
  assert.equal(await state.getAttribute('data-state'), 'empty');
  assert.match(await state.textContent(), /まだ動画が登録されていません/);
  assert.equal(await state.locator('button').count(), 2);
});

test('a scan from its button shows the task and writes its log, which stays closed without an error, and the grid reloads when it ends', async () => {
  await taskButton('スキャン').click();
  await eventually(async () => assert.match(await logText(), /▶ スキャンを開始します\.\.\./));
  await eventually(async () => assert.match(await logText(), new RegExp(`■ スキャン終了！ 新規追加: ${CLIPS.length}件`)), 20000);
  assert.equal(await page.locator('#task-log').isVisible(), false);
  assert.match(await page.locator('[data-action="toggle-log"]').getAttribute('class'), /unread/);
  await eventually(async () => assert.equal(await page.locator(CARDS).count(), CLIPS.length));
  assert.match(await page.locator('#task-name').textContent(), /動画スキャン/);
  // No thumbnails yet: every card shows the placeholder.
  assert.equal(await page.locator(`${CARDS} .cover.no-cover`).count(), CLIPS.length);

  await taskButton('サムネイル生成').click();
  await eventually(async () => assert.match(await logText(), /■ サムネイル生成処理を終了しました。/), 30000);
  await eventually(async () => assert.equal(await page.locator(`${CARDS} .cover:not(.no-cover) img[src^="/thumbnails/"]`).count(), CLIPS.length));
});

test('while a task runs, the dock shows its progress and asks before starting another', async () => {
  await waitIdle(server);
  const running = { is_running: true, task_name: 'サムネイル生成', progress_str: '2 / 4 件', percent: 25, cancel_requested: false };
  await page.route('**/api/status', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify(running) }));
  const bar = page.locator('#task-progress');
  await eventually(async () => assert.equal(await bar.getAttribute('aria-valuenow'), '25'));
  assert.equal(await bar.isVisible(), true);
  assert.equal(await page.locator('#task-progress-text').textContent(), '2 / 4 件');
  assert.equal(await page.locator('#task-name').textContent(), 'サムネイル生成');
  assert.match(await taskButton('サムネイル生成').getAttribute('class'), /is-running/);

  await taskButton('情報補完').click();
  const dialog = page.locator('dialog[open]');
  assert.match(await dialog.textContent(), /「サムネイル生成」を実行中です/);
  await dialog.locator('button', { hasText: 'キャンセル' }).click();
  assert.ok(!(await server.logs()).some((l) => l.includes('情報補完を開始')), 'no task was started');

  await page.locator('#cancel-task').click();      // the real server has nothing running
  await page.locator('.toast', { hasText: '実行中のタスクはありません。' }).waitFor();

  const reload = page.waitForRequest((r) => r.url().includes('/api/videos?'));
  await page.unroute('**/api/status');
  await reload;                                     // running -> idle reloads the listing
  await eventually(async () => assert.equal(await bar.isVisible(), false));
  assert.deepEqual(page.pageErrors, []);
});

test('while thumbnails are made, covers appear as their sets are completed, and the sets are not tested on every poll', async () => {
  await waitIdle(server);
  // Two videos lose their frames (hidden, then back): after a reload they show no cover.
  const bare = (await server.get('/api/videos')).slice(0, 2).map((r) => r.id);
  await server.post('/api/videos/remove_from_db', { video_ids: bare });
  await server.post('/api/videos/restore_from_db', { video_ids: bare });
  // The page's start ends by reading the file details, once its listing is checked and loaded.
  const started = [page.waitForResponse((r) => r.url().includes('/api/thumbnails/completed?after=latest')),
    page.waitForResponse((r) => r.url().endsWith('/api/videos/media'))];
  await page.reload();
  await Promise.all(started);
  await eventually(async () => assert.equal(await page.locator(`${CARDS} .cover.no-cover`).count(), 2));

  // The page is held at "running" with the log as it was: neither the task's end nor its end
  // line reaches it, so only the journal can bring the covers.
  const running = { is_running: true, task_name: 'サムネイル生成', progress_str: '1 / 2 件', percent: 0, cancel_requested: false };
  const frozenLog = JSON.stringify(await server.get('/api/logs'));
  await page.route('**/api/status', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify(running) }));
  await page.route('**/api/logs', (route) => route.fulfill({ contentType: 'application/json', body: frozenLog }));
  const seen = { incomplete: 0, listing: 0, completed: 0 };
  const count = (request) => {
    const url = request.url();
    if (url.includes('/api/videos/incomplete_thumbs')) seen.incomplete += 1;
    if (/\/api\/videos\?/.test(url)) seen.listing += 1;
    if (url.includes('/api/thumbnails/completed')) seen.completed += 1;
  };
  page.on('request', count);
  try {
    await server.get('/api/start-thumbnails');
    await eventually(async () => assert.ok((await server.get('/api/videos')).every((r) => r.has_thumbnail)), 30000);
    await eventually(async () => assert.equal(await page.locator(`${CARDS} .cover.no-cover`).count(), 0), 15000);
    for (const id of bare) assert.match(await page.locator(`.card[data-id="${id}"] .cover img`).getAttribute('src') ?? '', new RegExp(`/thumbnails/${id}\\.jpg`));
    assert.equal(seen.incomplete, 0);
    assert.equal(seen.listing, 0);
    assert.ok(seen.completed > 0);
  } finally {
    page.off('request', count);
    await page.unroute('**/api/logs');
    await page.unroute('**/api/status');
  }
  // The end of the task then reloads the listing as before.
  const reload = page.waitForRequest((r) => r.url().includes('/api/videos?'));
  await reload;
  await eventually(async () => assert.equal(await page.locator(`${CARDS} .cover:not(.no-cover) img[src^="/thumbnails/"]`).count(), CLIPS.length));
  assert.deepEqual(page.pageErrors, []);
});

test('a task launched here that ended before any poll saw it does not count as running at the next launch', async () => {
  await waitIdle(server);
  // The page sees neither the task running nor its end line.
  const idle = JSON.stringify(await server.get('/api/status'));
  const frozenLog = JSON.stringify(await server.get('/api/logs'));
  await page.route('**/api/status', (route) => route.fulfill({ contentType: 'application/json', body: idle }));
  await page.route('**/api/logs', (route) => route.fulfill({ contentType: 'application/json', body: frozenLog }));
  const ended = (await server.logs()).filter((l) => l.includes('■ 情報補完処理を終了しました。')).length;
  await taskButton('情報補完').click();
  await eventually(async () => assert.equal((await server.logs()).filter((l) => l.includes('■ 情報補完処理を終了しました。')).length, ended + 1), 20000);
  await waitIdle(server);
  await page.unroute('**/api/logs');
  await page.unroute('**/api/status');

  const launched = page.waitForRequest((r) => r.url().endsWith('/api/update-metadata'));
  await taskButton('情報補完').click();
  await launched;
  assert.equal(await page.locator('dialog[open]').count(), 0);
  await eventually(async () => assert.equal((await server.logs()).filter((l) => l.includes('■ 情報補完処理を終了しました。')).length, ended + 2), 20000);
  assert.deepEqual(page.pageErrors, []);
});
