// The catalogue as the user sees it: covers, scrubbing, search, the tag tree as a filter, and
// the list view's sortable columns.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { test } from 'node:test';
import { card, cardNames, CARDS, CLIPS, ensureOutput, eventually, useKestrava } from './harness.mjs';

let server;
let page;
let listing;
const byName = (name) => listing.find((r) => r.filename === name);

useKestrava({
  // Two tags below "旅行", so that a parent node has something to match.
  prepare: async ({ server: s, listing: l }) => {
    listing = l;
    await s.post(`/api/videos/${byName('夏の海.mp4').id}/tags`, { tags: '旅行/夏, 海' });
    await s.post(`/api/videos/${byName('city_walk.mkv').id}/tags`, { tags: '旅行/街歩き' });
  },
}, (s) => ({ server, page } = s));

test('the grid shows every video with its cover', async () => {
  await page.locator(CARDS).nth(CLIPS.length - 1).waitFor();
  assert.deepEqual((await cardNames(page)).sort(), CLIPS.map((c) => c.name).sort());
  for (const clip of CLIPS) {
    const img = card(page, clip.name).locator('.cover img');
    const id = byName(clip.name).id;
    await eventually(async () => {
      assert.match(await img.getAttribute('src'), new RegExp(`^/thumbnails/${id}\\.jpg`));
      assert.ok(await img.evaluate((node) => node.complete && node.naturalWidth > 0), `${clip.name} has no loaded cover`);
    });
  }
  assert.equal(await page.locator('#result-count').textContent(), `${CLIPS.length} 件`);
  await page.screenshot({ path: join(ensureOutput(), 'main-view.png') });
  assert.deepEqual(page.pageErrors, []);
});

test('moving the pointer across a cover scrubs through the five frames', async () => {
  const cover = card(page, 'city_walk.mkv').locator('.cover');
  const img = cover.locator('img');
  const id = byName('city_walk.mkv').id;
  const box = await cover.boundingBox();
  const seen = [];
  for (const fraction of [0.05, 0.3, 0.5, 0.7, 0.95]) {
    await page.mouse.move(box.x + box.width * fraction, box.y + box.height / 2);
    await eventually(async () => assert.match(await img.getAttribute('src'), new RegExp(`/thumbnails/${id}_\\d\\.jpg`)));
    seen.push(/_(\d)\.jpg/.exec(await img.getAttribute('src'))[1]);
  }
  assert.deepEqual(seen, ['1', '2', '3', '4', '5']);
  await eventually(async () => assert.ok(await img.evaluate((node) => node.complete && node.naturalWidth > 0)));
  await page.mouse.move(box.x + box.width / 2, box.y + box.height + 200);
  await eventually(async () => assert.match(await img.getAttribute('src'), new RegExp(`/thumbnails/${id}\\.jpg`)));
});

test('search narrows the grid by file name, by path and by tag text', async () => {
  const cases = [
    ['海', ['夏の海.mp4']],                       // name (and tag "海")
    ['2024', ['city_walk.mkv']],                  // only in the folder path
    ['街歩き', ['city_walk.mkv']],                // only in a tag
    ['ＣＩＴＹ', ['city_walk.mkv']],              // full-width letters find half-width ones
    ['存在しない語', []],
  ];
  const search = page.locator('#search');
  for (const [query, expected] of cases) {
    await search.fill(query);
    await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), expected, `search "${query}"`));
  }
  assert.equal(await page.locator('#results-state').getAttribute('data-state'), 'no-match');
  await page.locator('#results-state button', { hasText: '絞り込みを解除' }).click();
  await eventually(async () => assert.equal((await cardNames(page)).length, CLIPS.length));
});

test('the tag tree filters, a parent matching its sub-tags, with breadcrumbs back', async () => {
  const tree = page.locator('#tag-tree');
  const parent = tree.locator('.tree-label', { hasText: '旅行' });
  assert.equal(await parent.locator('.tree-count').textContent(), '2');
  await parent.click();
  await eventually(async () => assert.deepEqual((await cardNames(page)).sort(), ['city_walk.mkv', '夏の海.mp4']));
  await tree.locator('[data-action="tree-toggle"][data-path="旅行"]').click();
  await tree.locator('.tree-label[data-path="旅行/夏"]').click();
  await eventually(async () => assert.deepEqual(await cardNames(page), ['夏の海.mp4']));
  assert.deepEqual(await page.locator('#breadcrumbs > *').allTextContents(), ['すべての動画', '›', '旅行', '›', '夏']);
  await page.locator('#breadcrumbs button', { hasText: '旅行' }).click();
  await eventually(async () => assert.equal((await cardNames(page)).length, 2));
  await page.locator('#breadcrumbs button', { hasText: 'すべての動画' }).click();
  await eventually(async () => assert.equal((await cardNames(page)).length, CLIPS.length));
});

test('the list view sorts by the column whose header is clicked', async () => {
  await page.locator('[data-action="view-list"]').click();
  const names = () => cardNames(page);
  const bySize = listing.slice().sort((a, b) => b.file_size - a.file_size || a.id - b.id).map((r) => r.filename);
  await page.locator('.sort-button', { hasText: 'サイズ' }).click();
  await eventually(async () => assert.deepEqual(await names(), bySize));
  assert.equal(await page.locator('.head-size').getAttribute('aria-sort'), 'descending');
  await page.locator('.sort-button', { hasText: 'サイズ' }).click();
  await eventually(async () => assert.deepEqual(await names(), bySize.slice().reverse()));
  assert.equal(await page.locator('.head-size').getAttribute('aria-sort'), 'ascending');
  await page.locator('[data-action="view-grid"]').click();
  assert.deepEqual(page.pageErrors, []);
});
