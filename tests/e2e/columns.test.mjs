// The list's columns: resized by dragging a header edge or by ←/→ on it, shown and hidden from
// the header's menu (by mouse and by keyboard), kept across a reload; the name takes the
// rest; a cell's full text is in its tooltip; columns that give way for room are named.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { eventually, openPage, useKestrava } from './harness.mjs';

let server;
let browser;
let page;

useKestrava({}, (s) => ({ server, browser, page } = s));

const keptColumns = async () => (await server.get('/api/ui-settings'))?.list_columns ?? {};
/** Each shown header's width, and the same column's width in the first row, by column key. */
const widths = () => page.evaluate(() => {
  const out = {};
  const row = document.querySelector('.list-row:not([hidden])');
  for (const head of document.querySelectorAll('#list-head .head-cell')) {
    const key = [...head.classList].find((c) => c.startsWith('head-') && c !== 'head-cell').slice(5);
    if (getComputedStyle(head).display === 'none') continue;
    out[key] = { head: Math.round(head.getBoundingClientRect().width), cell: Math.round(row.querySelector(`.cell-${key}`).getBoundingClientRect().width) };
  }
  return out;
});

test('a cell shows its full text in its tooltip', async () => {
  page = await openPage(browser, server.url, { width: 1920, height: 900 });
  await page.locator('[data-action="view-list"]').click();
  await page.locator('.list-row:not([hidden])').first().waitFor();
  const cells = await page.evaluate(() => [...document.querySelectorAll('.list-row:not([hidden]) .cell')]
    .filter((c) => !c.classList.contains('cell-name') && !c.classList.contains('cell-stars'))
    .map((c) => ({ cls: c.className, text: c.textContent, title: c.title })));
  assert.ok(cells.length > 0);
  for (const c of cells) {
    if (c.cls.includes('cell-resolution')) assert.ok(c.title === '' ? c.text === '—' : c.title.startsWith(c.text), JSON.stringify(c));
    else assert.equal(c.title, c.text, c.cls);
  }
  const resolution = page.locator('.list-row:not([hidden]) .cell-resolution').filter({ hasText: '×' }).first();
  assert.match(await resolution.getAttribute('title'), /^\d+×\d+ \(.+\)( · .+)?$/);
  await page.context().close();
});

test('columns resize by drag and by keys, hide and show from the menu, and are kept; the name takes the rest', async () => {
  page = await openPage(browser, server.url, { width: 1920, height: 900 });
  await page.locator('[data-action="view-list"]').click();
  await page.locator('.list-row:not([hidden])').first().waitFor();
  const before = await widths();
  assert.equal(Object.keys(before).length, 11, 'every column has room at 1920 px');
  for (const [key, w] of Object.entries(before)) assert.ok(Math.abs(w.head - w.cell) <= 1, `${key}: header ${w.head}, cell ${w.cell}`);

  // A drag of 40 px on the resolution column's edge: it grows by 40, the name gives the room.
  const edge = page.locator('#list-head .col-edge[data-column="resolution"]');
  const box = await edge.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 20, box.y + box.height / 2, { steps: 2 });
  await page.mouse.move(box.x + box.width / 2 + 40, box.y + box.height / 2, { steps: 2 });
  await page.mouse.up();
  let after = await widths();
  assert.equal(after.resolution.cell, before.resolution.cell + 40);
  assert.equal(after.name.cell, before.name.cell - 40);
  assert.equal(after.resolution.head, after.resolution.cell);
  // Keys on the focused edge: two steps narrower; its value says so.
  await edge.focus();
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  after = await widths();
  assert.equal(after.resolution.cell, before.resolution.cell + 20);
  assert.equal(await page.locator('#list-head .col-edge[data-column="resolution"]').getAttribute('aria-valuenow'), String(before.resolution.cell + 20));
  assert.equal(await page.evaluate(() => document.activeElement.dataset.column), 'resolution', 'the focus stays on the edge');

  // Hidden by a right-click on the header and a click in the menu; by keyboard from the ⋯ button.
  await page.locator('#list-head .head-size').click({ button: 'right' });
  await page.locator('#list-columns-menu [data-column="folder"]').click();
  await page.locator('#list-columns-button').focus();
  await page.keyboard.press('Escape');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#list-columns-button').getAttribute('aria-expanded'), 'true');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.column), 'folder');
  await page.keyboard.press('ArrowDown');                   // 長さ
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#list-columns-menu [data-column="duration"]').getAttribute('aria-checked'), 'false');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'list-columns-button');
  after = await widths();
  assert.equal(after.folder, undefined);
  assert.equal(after.duration, undefined);
  assert.equal(await page.locator('.list-row:not([hidden]) .cell-folder').first().isVisible(), false);
  assert.equal(after.name.cell, before.name.cell - 20 + before.folder.cell + before.duration.cell + 20, 'the name takes the room of the hidden columns');

  await eventually(async () => assert.deepEqual(await keptColumns(), { resolution: { width: before.resolution.cell + 20 }, folder: { hidden: true }, duration: { hidden: true } }));
  await page.reload();
  await page.locator('.list-row:not([hidden])').first().waitFor();
  assert.deepEqual(await widths(), after, 'kept across a reload');

  // Back to the defaults from the menu.
  await page.locator('#list-columns-button').click();
  await page.locator('#list-columns-menu [data-column=""]').click();
  assert.deepEqual(await widths(), before);
  await eventually(async () => assert.deepEqual(await keptColumns(), {}));
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test('at 1280 px the columns that gave way are counted on the ⋯ button and named in its menu', async () => {
  page = await openPage(browser, server.url, { width: 1280, height: 800 });
  await page.locator('[data-action="view-list"]').click();
  await page.locator('.list-row:not([hidden])').first().waitFor();
  const shown = Object.keys(await widths());
  const missing = ['folder', 'duration', 'size', 'resolution', 'stars', 'plays', 'added', 'modified', 'played', 'tags'].filter((k) => !shown.includes(k));
  assert.ok(missing.length > 0, 'the fixture needs a window too narrow for every column');
  assert.equal(await page.locator('#list-columns-button .columns-badge').textContent(), `+${missing.length}`);
  await page.locator('#list-columns-button').click();
  const noted = await page.locator('#list-columns-menu .column-item:has(.column-note)').evaluateAll((items) => items.map((i) => i.dataset.column));
  assert.deepEqual(noted.sort(), missing.sort());
  // Hiding a shown column by choice gives its room to one that gave way.
  await page.locator('#list-columns-menu [data-column="folder"]').click();
  await page.keyboard.press('Escape');
  assert.ok(Object.keys(await widths()).length >= shown.length, 'a column came back into the room');
  await page.locator('#list-columns-button').click();
  await page.locator('#list-columns-menu [data-column=""]').click();
  await page.context().close();
});
