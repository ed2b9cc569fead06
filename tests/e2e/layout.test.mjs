// The page at any width: no control overlaps or cuts another at 900, 1280 and 1920 px (the
// figures printed), the filter bar stays one row with its overflow panel usable by keyboard,
// the grid keeps three columns at 900 px, and the sidebar collapses by itself in a narrow
// window and remembers the user's choice.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { eventually, openPage, useKestrava } from './harness.mjs';

let server;
let browser;
let page;

useKestrava({}, (s) => ({ server, browser, page } = s));

// A task held running with a long progress text, so that the dock shows all it can show.
const RUNNING = { is_running: true, task_name: 'サムネイル生成', progress_str: '12,345 / 98,063 件 処理中: 夏の海_とても長いファイル名のビデオ_00001.mp4', percent: 12, cancel_requested: false };

/**
 * Every visible control of the top bar, the filter bar, the selection bar and the dock with its
 * box; the pairs that overlap; the texts cut off (wider than their box where no ellipsis is
 * meant, or reaching out of their bar); the filter bar's rows; the grid's columns.
 */
function layoutReport() {
  return page.evaluate(() => {
    const bars = { toolbar: '.topbar', filters: '.results-bar', selection: '#selection-bar', dock: '.task-bar' };
    const shown = (n) => { const r = n.getBoundingClientRect(); return r.width > 0 && r.height > 0 && getComputedStyle(n).visibility !== 'hidden' && !n.closest('[hidden]'); };
    const name = (n) => `${n.tagName.toLowerCase()}${n.id ? `#${n.id}` : ''}${n.className && typeof n.className === 'string' ? `.${n.className.split(' ')[0]}` : ''} "${(n.textContent || n.getAttribute('aria-label') || '').trim().slice(0, 20)}"`;
    const controls = [];
    const cut = [];
    for (const [bar, selector] of Object.entries(bars)) {
      const box = document.querySelector(selector);
      if (!box || !shown(box)) continue;
      const edge = box.getBoundingClientRect();
      for (const n of box.querySelectorAll('button, input, select, .field-inline > label, .check-inline, .range-inline > span, .crumb, .result-count, .filter-chip, .task-name, .task-progress-text, .task-percent, .progress, h1')) {
        if (!shown(n)) continue;
        const r = n.getBoundingClientRect();
        controls.push({ bar, n, r });
        const style = getComputedStyle(n);
        if (n.scrollWidth > n.clientWidth + 1 && style.textOverflow !== 'ellipsis' && n.tagName !== 'SELECT' && n.tagName !== 'INPUT') cut.push(`${bar}: ${name(n)} ${n.scrollWidth} > ${n.clientWidth}`);
        if (r.left < edge.left - 0.5 || r.right > edge.right + 0.5) cut.push(`${bar}: ${name(n)} reaches out of the bar (${Math.round(r.left)}-${Math.round(r.right)} of ${Math.round(edge.left)}-${Math.round(edge.right)})`);
      }
    }
    const overlaps = [];
    for (let i = 0; i < controls.length; i += 1) {
      for (let j = i + 1; j < controls.length; j += 1) {
        const a = controls[i]; const b = controls[j];
        if (a.n.contains(b.n) || b.n.contains(a.n)) continue;
        const x = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
        const y = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
        if (x > 0.5 && y > 0.5) overlaps.push(`${name(a.n)} × ${name(b.n)} (${Math.round(x)}×${Math.round(y)} px)`);
      }
    }
    // The condition chips may take a row of their own below the bar's one row of controls.
    const centres = controls.filter((c) => c.bar === 'filters' && !c.n.closest('#filter-chips')).map((c) => Math.round((c.r.top + c.r.bottom) / 2));
    const filterRows = new Set(centres.map((c) => Math.round(c / 16))).size;
    return {
      controls: controls.length,
      overlaps,
      cut,
      filterRows,
      overflowed: [...document.querySelectorAll('#filters-overflow > *')].map((n) => n.id),
      cols: Number(getComputedStyle(document.getElementById('results')).getPropertyValue('--cols')) || null,
      sidebar: shown(document.getElementById('sidebar')),
      listName: document.querySelector('.list-row:not([hidden]) .cell-name')?.getBoundingClientRect().width ?? null,
    };
  });
}

test('no control overlaps or cuts off another at 900, 1280 and 1920 px, in the grid, the list and with conditions set', async () => {
  const cases = [
    { width: 900, height: 800, sidebar: false },
    { width: 1280, height: 800, sidebar: true },
    { width: 1920, height: 1080, sidebar: true },
  ];
  for (const c of cases) {
    const at = await openPage(browser, server.url, { width: c.width, height: c.height });
    await at.route('**/api/status', (route) => route.fulfill({ json: RUNNING }));
    await at.locator('.task-progress-text', { hasText: '12,345' }).waitFor();
    page = at;
    for (const view of ['grid', 'list', 'grid with conditions']) {
      if (view.endsWith('conditions')) {
        // Two conditions, set as the user would; one of the controls may wait in the "…" panel.
        await at.locator('#filter-untagged').evaluate((box) => box.click());
        await at.locator('#filter-thumbs').evaluate((select) => { select.value = 'with'; select.dispatchEvent(new Event('change', { bubbles: true })); });
        await at.locator('#filter-chips .filter-chip').nth(1).waitFor();
      }
      await at.locator(`[data-action="view-${view.split(' ')[0]}"]`).click();
      await at.locator(view.startsWith('grid') ? '.card' : '.list-row').first().waitFor();
      const report = await layoutReport();
      console.log(`${c.width} px, ${view}: ${report.controls} controls, ${report.overlaps.length} overlaps, ${report.cut.length} cut off, `
        + `filter bar ${report.filterRows} row(s)${report.overflowed.length ? ` (in "…": ${report.overflowed.join(', ')})` : ''}, `
        + `${view.startsWith('grid') ? `${report.cols} columns` : `name column ${Math.round(report.listName)} px`}, sidebar ${report.sidebar ? 'shown' : 'collapsed'}`);
      for (const line of [...report.overlaps, ...report.cut]) console.log(`  ${line}`);
      assert.deepEqual(report.overlaps, [], `${c.width} px ${view}`);
      assert.deepEqual(report.cut, [], `${c.width} px ${view}`);
      assert.equal(report.filterRows, 1, `${c.width} px ${view}: the filter bar is one row`);
      assert.equal(report.sidebar, c.sidebar, `${c.width} px: the sidebar`);
      if (view.startsWith('grid')) assert.ok(report.cols >= 3, `${c.width} px: ${report.cols} columns`);
    }
    await at.locator('#filter-chips button', { hasText: 'すべて解除' }).click();
    await at.locator('#filter-chips').waitFor({ state: 'hidden' });
    assert.deepEqual(at.pageErrors, []);
    await at.context().close();
  }
});

test('the filters that do not fit go into the "…" panel, which works by keyboard', async () => {
  const at = await openPage(browser, server.url, { width: 900, height: 800 });
  await at.locator('[data-action="view-grid"]').click();
  await at.locator('#sidebar-toggle').click();          // the sidebar open in a 900 px window: little room
  const more = at.locator('#filters-more-button');
  await more.waitFor();
  // The card size goes first; what went is in the panel, not in the bar.
  assert.equal(await at.locator('#filters-overflow #card-size-field').count(), 1);
  await more.focus();
  await at.keyboard.press('Enter');
  assert.equal(await more.getAttribute('aria-expanded'), 'true');
  const first = await at.evaluate(() => document.activeElement.closest('#filters-overflow') != null);
  assert.ok(first, 'the focus goes into the panel');
  // The slider in the panel takes the arrow keys (not the grid): the cards grow.
  await at.locator('#card-size').focus();
  const before = await at.locator('#card-size').inputValue();
  await at.keyboard.press('ArrowRight');
  await eventually(async () => assert.equal(Number(await at.locator('#card-size').inputValue()), Number(before) + 10));
  await at.keyboard.press('Escape');
  assert.equal(await more.getAttribute('aria-expanded'), 'false');
  assert.equal(await at.evaluate(() => document.activeElement.id), 'filters-more-button');
  // In a wide window everything is back in the bar, in its order, and the button is gone.
  await at.setViewportSize({ width: 1920, height: 1000 });
  await eventually(async () => assert.equal(await at.locator('#filters-more').isHidden(), true));
  const order = await at.evaluate(() => [...document.querySelector('.filters').children].filter((n) => !n.hidden).map((n) => n.id));
  assert.deepEqual(order, ['filter-stars-field', 'filter-thumbs-field', 'filter-untagged-field', 'find-button', 'card-size-field']);
  await at.context().close();
});

const keptCollapsed = async () => (await server.get('/api/ui-settings'))?.panels?.sidebar_collapsed;
const sidebarShown = () => page.locator('#sidebar').isVisible();

test('the sidebar collapses below 1,000 px by itself; the user\'s choice is kept and wins until the width crosses again', async () => {
  page = await openPage(browser, server.url, { width: 1280, height: 800 });
  const toggle = page.locator('#sidebar-toggle');
  assert.equal(await sidebarShown(), true);
  await toggle.click();
  assert.equal(await sidebarShown(), false);
  assert.equal(await toggle.getAttribute('aria-expanded'), 'false');
  await eventually(async () => assert.equal(await keptCollapsed(), true));
  await page.reload();
  await page.locator('.card').first().waitFor();
  assert.equal(await sidebarShown(), false, 'kept across a reload');
  await toggle.click();
  await eventually(async () => assert.equal(await keptCollapsed(), false));
  // The splitter tells its width and takes the keys: ← → step it, Home and End go to the ends.
  const splitter = page.locator('#sidebar-splitter');
  const width = () => page.locator('#sidebar').evaluate((n) => Math.round(n.getBoundingClientRect().width));
  assert.equal(await splitter.getAttribute('aria-valuenow'), String(await width()));
  await splitter.focus();
  for (const [key, value] of [['ArrowRight', 280], ['ArrowLeft', 260], ['End', 560], ['Home', 180], ['ArrowRight', 200]]) {
    await page.keyboard.press(key);
    assert.equal(await splitter.getAttribute('aria-valuenow'), String(value), key);
    assert.equal(await width(), value, key);
  }

  // [window width, what the user does there, sidebar shown after]
  const steps = [
    [900, null, false],        // narrow: closed by itself
    [900, 'toggle', true],     // the user opens it: that wins...
    [960, null, true],         // ...while the window stays narrow
    [1280, null, true],        // wide again: the kept choice (open)
    [900, null, false],        // narrow again: closed by itself, the choice of before forgotten
    [1280, 'toggle', false],   // closed in a wide window: kept
    [900, 'toggle', true],
    [1280, null, false],       // the kept wide-window choice, not the narrow one
  ];
  for (const [width, action, shown] of steps) {
    await page.setViewportSize({ width, height: 800 });
    if (action) await toggle.click();
    await eventually(async () => assert.equal(await sidebarShown(), shown, `${width} px ${action ?? ''}`));
  }
  await eventually(async () => assert.equal(await keptCollapsed(), true));
  // Closing the sidebar while its tree has the focus hands the focus to the button.
  await toggle.click();
  await page.locator('#tag-tree .tree-label').first().focus();
  await toggle.evaluate((b) => b.click());
  assert.equal(await page.evaluate(() => document.activeElement.id), 'sidebar-toggle');
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
