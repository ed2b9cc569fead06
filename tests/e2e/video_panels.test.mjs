// One video's detail panel, the videos' context menu, tag chips as links, the watched state on
// the page (filter, "続きを見る", the toggle and its undo, the list rows' marks) and "ランダム",
// through the real server on real small clips with tags and views laid through the routes.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, cardButton, cardNames, clickCard, clipPath, CLIPS, ensureOutput, eventually, fillCatalogue, useKestrava } from './harness.mjs';

const LONG = '長い旅.mp4';
let server;
let page;
const ids = {};

useKestrava({
  fill: false,
  async prepare(setup) {
    const dir = join(setup.server.videos, '長編');
    mkdirSync(dir, { recursive: true });
    const made = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi',
      '-i', 'testsrc=size=320x180:rate=10:duration=30', '-c:v', 'libx264', '-preset', 'ultrafast',
      '-pix_fmt', 'yuv420p', '-movflags', '+faststart', join(dir, LONG)], { encoding: 'utf8' });
    assert.equal(made.status, 0, made.stderr);
    const listing = await fillCatalogue(setup.server);
    for (const r of listing) ids[r.filename] = r.id;
    const s = setup.server;
    const tags = { '夏の海.mp4': '旅行/海, 夏', 'city_walk.mkv': '旅行/街', '会議の記録.mp4': '仕事', 'Life Game.mov': '夏' };
    for (const [name, text] of Object.entries(tags)) await s.post(`/api/videos/${ids[name]}/tags`, { tags: text });
    // Two resume points (the meeting watched last) and one video watched to the end.
    await s.post(`/api/videos/${ids[LONG]}/position`, { position: 12, duration: 30 });
    await s.post(`/api/videos/${ids['会議の記録.mp4']}/position`, { position: 15, duration: 100 });
    await s.post('/api/videos/watched', { video_ids: [ids['Life Game.mov']], watched: true });
    // A saved search of an earlier version: no watched state in its filter.
    await s.post('/api/ui-settings', { ui_state: { version: 1, saved_searches: [{ name: '夏の動画', query: '', find: { all: ['夏'], any: [], not: [] } }] } });
  },
}, (setup) => ({ server, page } = setup));

const panel = () => page.locator('#detail-panel');
const fact = (key) => panel().locator(`dd[data-fact="${key}"]`);
const focusedId = () => page.evaluate(() => Number(document.querySelector('#results .focused[data-id]:not([hidden])')?.dataset.id ?? NaN));
const menu = () => page.locator('.context-menu');
const views = async () => new Map((await server.get('/api/videos/views')).map((v) => [v.id, v]));

async function waitForViews() {
  await eventually(async () => assert.ok(await card(page, 'Life Game.mov').locator('.watched-mark').isVisible()));
}

async function focusCard(name) {
  await clickCard(page, name);
  await eventually(async () => assert.equal(await focusedId(), ids[name]));
}

/** Back to the whole library: no panel, no filter, no selection. */
async function resetView() {
  await page.evaluate(() => document.querySelector('#detail-panel [data-detail-action="close"]')?.click());
  await page.locator('[data-action="show-library"]').click();
  await page.evaluate(async () => {
    (await import('/static/static/results.js')).clearFilters();
    (await import('/static/static/selection.js')).clearSelection();
  });
  await eventually(async () => assert.equal((await cardNames(page)).length, 5));
}

test('the detail panel: I and the info button open it with the whole story, ←/→ walk the view, a frame plays from its time, Esc gives the focus back', async () => {
  await waitForViews();
  const order = await cardNames(page);
  const first = order[0];
  await focusCard(first);
  await page.keyboard.press('i');
  await eventually(async () => assert.ok(await panel().isVisible()));
  assert.equal(await panel().getAttribute('role'), 'dialog');
  assert.equal(await page.locator('#detail-title').textContent(), first);
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'detail-panel');
  assert.equal(await panel().locator('button button, button a, a button').count(), 0, 'no control inside another');

  // ← and → go along the view without closing; the grid's focus goes along.
  await page.keyboard.press('ArrowRight');
  await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), order[1]));
  assert.equal(await focusedId(), ids[order[1]]);
  await page.keyboard.press('ArrowLeft');
  await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), order[0]));
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.locator('#detail-title').textContent(), order[0], 'nothing before the first');

  // The info button of another card shows that video, with everything the page knows of it.
  const clip = CLIPS.find((c) => c.name === '夏の海.mp4');
  await card(page, clip.name).hover();
  await cardButton(page, clip.name, 'info').click();
  await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), clip.name));
  const record = (await server.get('/api/videos')).find((r) => r.id === ids[clip.name]);
  await eventually(async () => assert.equal(await fact('resolution').textContent(), '320×180 (SD)'));
  const expected = {
    path: clipPath(server, clip),
    folder: join(server.videos, clip.dir),
    duration: '0:03',
    codec: 'h264',
    fps: '10 fps',
    plays: '0',
    played: '—',
    watched: '未視聴',
    resume: '—',
  };
  for (const [key, text] of Object.entries(expected)) assert.ok((await fact(key).textContent()).includes(text), `${key}: ${await fact(key).textContent()}`);
  assert.match(await fact('size').textContent(), new RegExp(`${Math.round(record.file_size).toLocaleString('ja-JP')} バイト`));
  assert.match(await fact('bit-rate').textContent(), /Mbps$/);
  assert.match(await fact('added').textContent(), /^\d{4}\/\d{2}\/\d{2} \d{2}:\d{2}$/);
  assert.deepEqual(await panel().locator('.chip-editable > span').allTextContents(), ['旅行/海', '夏']);

  // A frame starts the player at the time the server took it: frame n at trunc(frames × n ÷ 6).
  // The seek's target is read as the seek starts: by the time it has ended, the playing video may have moved on.
  await page.evaluate(() => { window.seeks = []; document.addEventListener('seeking', (e) => window.seeks.push(e.target.currentTime), true); });
  const frames = panel().locator('.detail-frame');
  assert.equal(await frames.count(), 5);
  assert.equal(await frames.nth(3).getAttribute('aria-label'), '0:02 から再生');
  await frames.nth(3).click();
  await eventually(async () => assert.ok(await page.locator('dialog.player').evaluate((d) => d.open)));
  await eventually(async () => assert.ok(Math.abs((await page.evaluate(() => window.seeks[0])) - Math.trunc(30 * (4 / 6)) / 10) < 0.05,
    `first seek ${await page.evaluate(() => window.seeks[0])}`));
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await page.locator('dialog.player').evaluate((d) => d.open), false));

  // The folder link filters by that folder (and the folders below it).
  await panel().locator('[data-detail-action="folder"]').click();
  await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['city_walk.mkv', '夏の海.mp4']));

  await panel().focus();
  await page.keyboard.press('Escape');
  await eventually(async () => assert.ok(await panel().isHidden()));
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'results');
  assert.equal(await focusedId(), ids[clip.name], 'the focus is back on the card');
  await resetView();
});

test('the context menu: right-click acts on that one video or on the selection it is part of, the keys work it, it stays inside the window', async () => {
  await waitForViews();
  // Two selected; a right-click on a third acts on the third alone.
  await focusCard('夏の海.mp4');
  await card(page, 'city_walk.mkv').locator('.card-name').click({ modifiers: ['Control'] });
  await card(page, LONG).locator('.card-name').click({ button: 'right' });
  await eventually(async () => assert.ok(await menu().isVisible()));
  assert.equal(await menu().getAttribute('role'), 'menu');
  assert.equal(await menu().locator('.context-head').textContent(), LONG);
  await menu().locator('[data-action="stars-3"]').click();
  await eventually(async () => {
    const stars = new Map((await server.get('/api/videos')).map((r) => [r.filename, r.star_count]));
    assert.deepEqual([stars.get(LONG), stars.get('夏の海.mp4'), stars.get('city_walk.mkv')], [3, 0, 0]);
  });
  // The page has taken the change too (its cards are drawn again) before the next click.
  await eventually(async () => assert.equal(await card(page, LONG).locator('.stars').getAttribute('data-count'), '3'));
  assert.equal(await page.locator('.selection-count').textContent(), '2 件を選択中', 'the selection is kept');

  // On one of the selection: both, and the toggle's undo gives each its own flag back.
  await card(page, 'city_walk.mkv').locator('.card-name').click({ button: 'right' });
  await eventually(async () => assert.equal(await menu().locator('.context-head').textContent(), '2 件の動画'));
  assert.ok(await menu().locator('[data-action="info"]').isDisabled(), 'one video\'s details only');
  await menu().locator('[data-action="mark-watched"]').click();
  await eventually(async () => {
    const v = await views();
    assert.ok(v.get(ids['夏の海.mp4'])?.watched && v.get(ids['city_walk.mkv'])?.watched);
  });
  await eventually(async () => assert.ok(await card(page, 'city_walk.mkv').locator('.watched-mark').isVisible()));
  await page.locator('.toast', { hasText: '視聴済みにしました' }).locator('.toast-action').click();
  await eventually(async () => {
    const v = await views();
    assert.ok(!v.get(ids['夏の海.mp4'])?.watched && !v.get(ids['city_walk.mkv'])?.watched);
  });
  await eventually(async () => assert.ok(await card(page, 'city_walk.mkv').locator('.watched-mark').isHidden()));

  // By keyboard: Shift+F10 on the focused video, ↓/End/Home, Esc back to the results.
  await focusCard('Life Game.mov');
  await page.keyboard.press('Shift+F10');
  await eventually(async () => assert.ok(await menu().isVisible()));
  const activeAction = () => page.evaluate(() => document.activeElement?.dataset.action);
  assert.equal(await activeAction(), 'preview');
  await page.keyboard.press('ArrowDown');
  assert.equal(await activeAction(), 'play');
  await page.keyboard.press('End');
  assert.equal(await activeAction(), 'delete');
  await page.keyboard.press('Home');
  assert.equal(await activeAction(), 'preview');
  assert.equal(await menu().locator('[data-action="mark-unwatched"]').count(), 1, 'a watched video offers 未視聴にする');
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await menu().count(), 0));
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'results');
  // The Menu key, then Enter on 詳細.
  await page.keyboard.press('ContextMenu');
  await eventually(async () => assert.ok(await menu().isVisible()));
  await menu().locator('[data-action="info"]').focus();
  await page.keyboard.press('Enter');
  await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), 'Life Game.mov'));
  await page.keyboard.press('Escape');

  // Opened at the window's far corner, it flips inward; a click outside closes it.
  const size = page.viewportSize();
  await card(page, '会議の記録.mp4').dispatchEvent('contextmenu', { bubbles: true, cancelable: true, clientX: size.width - 3, clientY: size.height - 3, button: 2 });
  await eventually(async () => assert.ok(await menu().isVisible()));
  const box = await menu().boundingBox();
  assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= size.width && box.y + box.height <= size.height, JSON.stringify(box));
  await page.mouse.click(20, size.height / 2);
  await eventually(async () => assert.equal(await menu().count(), 0));
  await resetView();
});

test('tag chips are links: a click filters by the tag, Ctrl+click adds it to the detailed filter', async () => {
  await focusCard('夏の海.mp4');
  await card(page, 'city_walk.mkv').locator('.chip', { hasText: '旅行/街' }).click();
  await eventually(async () => assert.deepEqual(await cardNames(page), ['city_walk.mkv']));
  assert.equal(await page.locator('#tag-tree .tree-row.active .tree-label').getAttribute('data-path'), '旅行/街');
  assert.equal(await page.locator('.selection-count').textContent(), '1 件を選択中');
  assert.ok(await page.evaluate(async () => (await import('/static/static/state.js')).state.selection.has(Number(document.querySelector('#results .card-name')?.closest('.card').dataset.id))) === false,
    'the click selects nothing');
  await resetView();

  await card(page, 'Life Game.mov').locator('.chip', { hasText: '夏' }).click({ modifiers: ['Control'] });
  await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['Life Game.mov', '夏の海.mp4']));
  assert.match(await page.locator('[data-action="open-find"]').textContent(), /適用中/);
  await card(page, '夏の海.mp4').locator('.chip', { hasText: '旅行/海' }).click({ modifiers: ['Control'] });
  await eventually(async () => assert.deepEqual(await cardNames(page), ['夏の海.mp4']));
  await page.locator('[data-action="open-find"]').click();
  assert.equal(await page.locator('#find-all').inputValue(), '夏, 旅行/海');
  await page.keyboard.press('Escape');
  await resetView();
});

test('watched on the page: the filter, an earlier saved search, 続きを見る by last watched, and the list rows\' marks', async () => {
  await waitForViews();
  const filterBy = async (label) => {
    await page.locator('[data-action="open-find"]').click();
    await page.locator('#find-watched label', { hasText: label }).locator('input').check();
    await page.locator('dialog [data-value="apply"]').click();
  };
  const cases = [
    ['途中', [LONG, '会議の記録.mp4']],
    ['視聴済み', ['Life Game.mov']],
    ['未視聴', ['city_walk.mkv', '夏の海.mp4']],
  ];
  for (const [label, names] of cases) {
    await filterBy(label);
    await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), names.slice().sort(), label));
  }
  // Kept under a name with its watched state, and applied again from the bar.
  await page.locator('[data-action="open-find"]').click();
  await page.locator('#find-name').fill('未視聴だけ');
  await page.locator('dialog [data-value="apply"]').click();
  await resetView();
  await page.locator('.saved-search-apply', { hasText: '未視聴だけ' }).click();
  await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['city_walk.mkv', '夏の海.mp4']));
  // The search saved by an earlier version (no watched state) still loads and applies.
  await page.locator('.saved-search-apply', { hasText: '夏の動画' }).click();
  await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['Life Game.mov', '夏の海.mp4']));
  await resetView();

  // 続きを見る: the resume points, most recently watched first.
  await page.locator('[data-action="show-resume"]').click();
  await eventually(async () => assert.deepEqual(await cardNames(page), ['会議の記録.mp4', LONG]));
  assert.equal(await page.locator('[data-action="show-resume"]').getAttribute('aria-pressed'), 'true');
  assert.equal(await page.locator('#breadcrumbs .crumb.current').textContent(), '続きを見る');
  await server.post(`/api/videos/${ids[LONG]}/position`, { position: 14, duration: 30 });
  await page.evaluate(async () => (await import('/static/static/views.js')).reloadViews());
  await eventually(async () => assert.deepEqual(await cardNames(page), [LONG, '会議の記録.mp4']));

  // The list rows carry the same marks as the cards, and their chips are links too.
  await page.locator('[data-action="view-list"]').click();
  const row = (name) => page.locator('.list-row:not([hidden])', { has: page.locator('.row-name', { hasText: name }) });
  await eventually(async () => assert.ok(await row(LONG).locator('.resume-bar').isVisible()));
  assert.ok(await row(LONG).locator('.watched-mark').isHidden());
  await resetView();
  await eventually(async () => assert.ok(await row('Life Game.mov').locator('.watched-mark').isVisible()));
  assert.ok(await row('Life Game.mov').locator('.resume-bar').isHidden());
  await page.screenshot({ path: join(ensureOutput(), 'list-watch-marks.png') });
  await row('会議の記録.mp4').locator('.chip', { hasText: '仕事' }).click();
  await eventually(async () => assert.deepEqual(await cardNames(page), ['会議の記録.mp4']));
  await resetView();
  await page.locator('[data-action="view-grid"]').click();
});

test('ランダム and R: a video of the current view, focused, in view and in the panel', async () => {
  await resetView();
  await page.locator('[data-action="show-resume"]').click();
  await eventually(async () => assert.equal((await cardNames(page)).length, 2));
  const order = await cardNames(page);
  await page.evaluate(() => { Math.random = () => 0.999; });
  await page.locator('[data-action="random"]').click();
  await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), order[1]));
  assert.equal(await focusedId(), ids[order[1]]);
  await page.keyboard.press('Escape');
  await page.evaluate(() => { Math.random = () => 0; });
  await page.keyboard.press('r');
  await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), order[0]));
  assert.ok(await card(page, order[0]).isVisible());
  // The open panel follows a click in the grid, and Esc there closes it.
  await focusCard(order[1]);
  await eventually(async () => assert.equal(await page.locator('#detail-title').textContent(), order[1]));
  await page.keyboard.press('Escape');
  await eventually(async () => assert.ok(await panel().isHidden()));
  await resetView();
});

test('the panel and the menu at 900, 1280 and 1920 px', async () => {
  const out = ensureOutput();
  for (const width of [900, 1280, 1920]) {
    await page.setViewportSize({ width, height: width === 1920 ? 1080 : 800 });
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    await focusCard(LONG);
    await page.keyboard.press('i');
    await eventually(async () => assert.ok(await panel().isVisible()));
    const box = await panel().boundingBox();
    assert.ok(box.x >= 0 && box.x + box.width <= width, `the panel fits at ${width} px`);
    assert.equal(await panel().locator('.detail-body').evaluate((b) => b.scrollTop), 0, 'a panel opened again starts at its top');
    await page.screenshot({ path: join(out, `detail-panel-${width}.png`) });
    await page.keyboard.press('Escape');
    await card(page, LONG).locator('.card-name').click({ button: 'right' });
    await eventually(async () => assert.ok(await menu().isVisible()));
    await page.screenshot({ path: join(out, `context-menu-${width}.png`) });
    await page.keyboard.press('Escape');
  }
  await page.setViewportSize({ width: 1280, height: 720 });
  assert.deepEqual(page.pageErrors, []);
});
