// Keyboard all the way: the tag tree is one Tab stop with the arrows inside it, every dialog
// gives the focus back to what opened it (the card, for a card's actions, so that the keys
// work on at once), "?" opens the keys from anywhere outside a text field, and a card is
// named by its file name first.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { card, cardButton, eventually, useKestrava } from './harness.mjs';

let server;
let page;

useKestrava({
  prepare: async (s) => {
    const byName = (name) => s.listing.find((r) => r.filename === name);
    await s.server.post(`/api/videos/${byName('夏の海.mp4').id}/tags`, { tags: 'travel/beach, sea' });
    await s.server.post(`/api/videos/${byName('city_walk.mkv').id}/tags`, { tags: 'travel/city' });
  },
}, (s) => ({ server, page } = s));

const active = () => page.evaluate(() => {
  const n = document.activeElement;
  return { id: n.id, cls: n.className, path: n.dataset?.path ?? null, text: n.textContent.trim().slice(0, 30), inTree: n.closest('#tag-tree') != null };
});
const focusedCard = () => page.locator('.card.focused .card-name').textContent();

test('the tag tree is one Tab stop; arrows, Home and End move in it, → and ← open and close, Enter filters', async () => {
  await page.locator('#tag-filter').focus();
  await page.keyboard.press('Tab');
  assert.deepEqual(await active().then((a) => [a.inTree, a.text]), [true, 'すべての動画4']);
  await page.keyboard.press('Tab');
  assert.equal((await active()).inTree, false, 'a second Tab leaves the tree');
  await page.keyboard.press('Shift+Tab');
  const twisty = page.locator('#tag-tree .twisty[data-path="travel"]');
  // [key, the label focused after it]
  const steps = [['ArrowDown', 'タグなし'], ['ArrowDown', 'sea'], ['ArrowDown', 'travel'], ['ArrowRight', 'travel'], ['ArrowDown', 'beach'],
    ['ArrowDown', 'city'], ['ArrowLeft', 'travel'], ['ArrowLeft', 'travel'], ['End', 'travel'], ['Home', 'すべての動画'], ['End', 'travel']];
  for (const [key, label] of steps) {
    await page.keyboard.press(key);
    assert.equal((await active()).text.replace(/\d+$/, ''), label, key);
    if (key === 'ArrowRight') assert.equal(await twisty.getAttribute('aria-expanded'), 'true');
  }
  assert.equal(await twisty.getAttribute('aria-expanded'), 'false', 'the second ← closed the branch');
  await page.keyboard.press('Enter');
  await eventually(async () => assert.equal(await page.locator('#breadcrumbs .crumb.current').textContent(), 'travel'));
  // The Tab stop stays on the row last used, through the tree's redraw.
  assert.equal(await page.locator('#tag-tree [tabindex="0"]').count(), 1);
  await page.keyboard.press('Tab');
  await page.keyboard.press('Shift+Tab');
  assert.equal((await active()).path, 'travel');
  await page.keyboard.press('Home');
  await page.keyboard.press('Enter');
  await eventually(async () => assert.equal(await page.locator('#breadcrumbs .crumb.current').textContent(), 'すべての動画'));
});

test('Tab goes through the page to the videos with one stop in the tag tree', async () => {
  await page.locator('.skip-link').focus();
  const stops = [];
  for (let i = 0; i < 80; i += 1) {
    await page.keyboard.press('Tab');
    const at = await active();
    stops.push(at);
    if (at.id === 'results') break;
  }
  console.log(`Tab stops from the skip link to the videos: ${stops.length} (${stops.filter((s) => s.inTree).length} in the tag tree)`);
  assert.equal(stops.at(-1).id, 'results', 'the videos were reached');
  assert.equal(stops.filter((s) => s.inTree).length, 1);
});

/** Opens a dialog the way `open` does, closes it with Esc, and says where the focus went. */
async function focusAfter(open, dialog) {
  await open();
  await page.locator(`${dialog}[open]`).waitFor();
  await page.keyboard.press('Escape');
  await page.locator(`${dialog}[open]`).waitFor({ state: 'detached' }).catch(() => page.locator(`${dialog}[open]`).waitFor({ state: 'hidden' }));
  return active();
}

test('every dialog gives the focus back to what opened it; a card\'s actions give it back to the card', async () => {
  const pressOn = (selector, key = 'Enter') => async () => { await page.locator(selector).first().focus(); await page.keyboard.press(key); };
  const onControls = [
    ['[data-action="open-settings"]', 'dialog.modal-settings'],
    ['[data-action="open-help"]', 'dialog.modal-help'],
    ['#find-button', 'dialog.modal-find'],
    ['[data-action="open-duplicates"]', 'dialog.modal-duplicates'],
  ];
  for (const [opener, dialog] of onControls) {
    const before = await page.locator(opener).first().evaluate((n) => n.outerHTML);
    await focusAfter(pressOn(opener), dialog);
    assert.equal(await page.evaluate(() => document.activeElement.outerHTML), before, `${dialog} gives the focus back to its button`);
  }
  // A tag's rename (F2 in the tree) gives it back to the tag's row, drawn again meanwhile.
  await page.locator('#tag-tree .tree-label[data-path="sea"]').focus();
  assert.equal((await focusAfter(() => page.keyboard.press('F2'), 'dialog')).path, 'sea');

  // From a video: its card's button, the T key, Space for the player, the selection bar's menu.
  const name = '会議の記録.mp4';
  const onVideo = [
    ['the card\'s tag button', async () => { await card(page, name).hover(); await cardButton(page, name, 'edit-tags').click(); }, 'dialog'],
    ['T', () => page.keyboard.press('t'), 'dialog'],
    ['Space', () => page.keyboard.press(' '), 'dialog.player'],
    ['the selection bar\'s tag menu', async () => {
      await page.locator('#selection-bar .menu-button', { hasText: 'タグ' }).click();
      await page.locator('#selection-bar [role="menuitem"]', { hasText: 'タグを追加' }).click();
    }, 'dialog'],
  ];
  for (const [how, open, dialog] of onVideo) {
    await card(page, name).locator('.card-name').click();
    const at = await focusAfter(open, dialog);
    assert.equal(at.id, 'results', how);
    assert.equal(await focusedCard(), name, how);
  }
  // The keys work on at once: 3 stars for the card the focus came back to.
  await page.keyboard.press('3');
  await eventually(async () => assert.equal((await server.get('/api/videos')).find((r) => r.filename === name).star_count, 3));
  assert.deepEqual(page.pageErrors, []);
});

test('a menu of the selection bar works by keys: Enter opens it, the arrows, Home and End move, Esc closes it', async () => {
  await card(page, '会議の記録.mp4').locator('.card-name').click();
  const button = page.locator('#selection-bar .menu-button', { hasText: 'タグ' });
  await button.focus();
  await page.keyboard.press('Enter');
  const item = () => page.evaluate(() => document.activeElement.textContent);
  assert.match(await item(), /^タグを編集/);
  for (const [key, text] of [['ArrowDown', /^タグを追加/], ['End', /^すべてのタグを消去/], ['ArrowDown', /^タグを編集/], ['ArrowUp', /^すべてのタグを消去/], ['Home', /^タグを編集/]]) {
    await page.keyboard.press(key);
    assert.match(await item(), text, key);
  }
  await page.keyboard.press('Escape');
  assert.equal(await button.getAttribute('aria-expanded'), 'false');
  assert.equal(await button.evaluate((b) => b === document.activeElement), true);
});

test('"?" opens the keys from anywhere outside a text field, and types into one', async () => {
  const places = ['#tag-tree [tabindex="0"]', '#sort-key', '#sidebar-toggle', '#sidebar-splitter', '[data-task="scan"]', '#filter-untagged'];
  for (const place of places) {
    await page.locator(place).focus();
    const at = await focusAfter(() => page.keyboard.press('?'), 'dialog.modal-help');
    assert.equal(await page.locator(place).evaluate((n) => n === document.activeElement), true, `${place} (focus on ${at.id || at.cls})`);
  }
  await page.locator('#search').focus();
  await page.keyboard.press('?');
  assert.equal(await page.locator('dialog.modal-help').count(), 0);
  assert.equal(await page.locator('#search').inputValue(), '?');
  await page.locator('#search').fill('');
  await eventually(async () => assert.equal(await page.locator('.card').filter({ visible: true }).count(), 4));
});

test('a card and a list row are named by their file name first', async () => {
  for (const view of ['grid', 'list']) {
    await page.locator(`[data-action="view-${view}"]`).click();
    // The grid's card: the name, then the length; the list's row: the name, then the folder.
    const option = page.getByRole('option', { name: view === 'grid' ? /^夏の海\.mp4 \d+:\d\d / : /^夏の海\.mp4 \S*旅行/ });
    await eventually(async () => assert.equal(await option.count(), 1, view));
  }
  await page.locator('[data-action="view-grid"]').click();
});
