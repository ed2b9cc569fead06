// axe-core on every view of the page, light and dark: the main page in the grid and the list
// (the sidebar open and collapsed), the settings dialog, the detailed filter, the duplicate
// view, the task log, the player, the keys, the tag editor, the detail panel, the menus of a
// card, of the selection bar and of the list's columns, and the filters' "…" panel. A
// critical or serious violation fails the view and is printed.
import { test } from 'node:test';
import { assertAccessible } from './axe.mjs';
import { clickCard, openPage, useKestrava } from './harness.mjs';

let server;
let browser;
let listing;

useKestrava({
  prepare: async (s) => {
    const [first, second] = s.listing;
    await s.server.post(`/api/videos/${first.id}/tags`, { tags: '旅行/夏, 海' });
    await s.server.post(`/api/videos/${second.id}/stars`, { stars: 4 });
  },
}, (s) => ({ server, browser, listing } = s));

const closeDialog = (page) => page.keyboard.press('Escape');

/** [view, how to reach it from the main page in the grid, how to leave it]. */
const VIEWS = [
  ['the main page, grid', async () => {}],
  ['the main page, list', (p) => p.locator('[data-action="view-list"]').click(), (p) => p.locator('[data-action="view-grid"]').click()],
  ['the main page, sidebar collapsed', (p) => p.locator('#sidebar-toggle').click(), (p) => p.locator('#sidebar-toggle').click()],
  ['the settings dialog', async (p) => { await p.locator('[data-action="open-settings"]').click(); await p.locator('dialog.modal-settings[open] .catalogue-path:not(:empty)').first().waitFor().catch(() => {}); }, closeDialog],
  ['the detailed filter', (p) => p.locator('[data-action="open-find"]').click(), closeDialog],
  ['the duplicate view', async (p) => {
    const [a, b] = listing;
    const group = { groups: [{ videos: [a, b].map(({ id, filename, file_path, file_size, duration, star_count }) => ({ id, filename, file_path, file_size, duration, star_count })) }] };
    await p.route('**/api/duplicates?*', (route) => route.fulfill({ json: group }));
    await p.locator('[data-action="open-duplicates"]').click();
    await p.locator('dialog.modal-duplicates[open] .dup-copy').first().waitFor();
  }, async (p) => { await closeDialog(p); await p.unroute('**/api/duplicates?*'); }],
  ['the task log', async (p) => { await p.locator('[data-action="toggle-log"]').click(); await p.locator('#task-log li').first().waitFor(); }, (p) => p.locator('[data-action="toggle-log"]').click()],
  ['the player', async (p) => { await clickCard(p, listing[0].filename); await p.keyboard.press(' '); await p.locator('dialog.player[open]').waitFor(); }, closeDialog],
  ['the keys', (p) => p.locator('[data-action="open-help"]').click(), closeDialog],
  ['the tag editor', async (p) => { await clickCard(p, listing[0].filename); await p.keyboard.press('t'); await p.locator('dialog[open]').waitFor(); }, closeDialog],
  ['the selection bar\'s menu', (p) => p.locator('#selection-bar .menu-button', { hasText: 'タグ' }).click(), closeDialog],
  ['the detail panel', async (p) => { await clickCard(p, listing[0].filename); await p.keyboard.press('i'); await p.locator('#detail-panel').waitFor(); }, closeDialog],
  ['a card\'s menu', async (p) => { await clickCard(p, listing[0].filename); await p.keyboard.press('Shift+F10'); await p.locator('.context-menu').waitFor(); }, closeDialog],
  ['the list\'s column menu', async (p) => { await p.locator('[data-action="view-list"]').click(); await p.locator('#list-columns-button').click(); },
    async (p) => { await p.keyboard.press('Escape'); await p.locator('[data-action="view-grid"]').click(); }],
];

for (const colorScheme of ['light', 'dark']) {
  test(`axe-core finds no critical or serious violation on any view (${colorScheme})`, async () => {
    const page = await openPage(browser, server.url, { width: 1280, height: 800, colorScheme });
    await page.locator('.card .cover:not(.loading)').first().waitFor();
    for (const [view, open, leave] of VIEWS) {
      await open(page);
      await assertAccessible(page, `${view} (${colorScheme})`);
      if (leave) await leave(page);
    }
    // The filters' "…" panel, in a window too narrow for the whole bar.
    await page.setViewportSize({ width: 900, height: 800 });
    await page.locator('#sidebar-toggle').click();
    await page.locator('#filters-more-button').click();
    await assertAccessible(page, `the filters' "…" panel (${colorScheme})`);
    await page.context().close();
  });
}
