// The page over a large generated catalogue (the stand-in server, 20,000 videos): fast scrolling
// keeps cards in view, focus and selection are drawn whole, names and tag chips fit their
// card, ids stay unique, stars go out as one request with an undo, texts keep their contrast.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { eventually, useStandIn } from './harness.mjs';

let url;
let page;

useStandIn({ count: 20000, seed: 11 }, (s) => ({ url, page } = s));

const getJson = async (path) => (await fetch(url + path)).json();

/** The catalogue version of the library listing the page keeps in IndexedDB, or null. */
const keptVersion = () => page.evaluate(() => new Promise((resolve) => {
  const open = indexedDB.open('kestrava-page');
  open.onupgradeneeded = () => open.transaction.abort();   // nothing kept yet: leave it to the page
  open.onerror = () => resolve(null);
  open.onsuccess = () => {
    const db = open.result;
    try {
      const read = db.transaction('listings').objectStore('listings').get('library');
      read.onsuccess = () => { resolve(read.result?.version ?? null); db.close(); };
      read.onerror = () => { resolve(null); db.close(); };
    } catch {
      resolve(null);
      db.close();
    }
  };
}));

test('dragging through the whole list at 1,500 px a frame keeps cards in view in every frame', async () => {
  await page.locator('.grid-row:not([hidden]) .card').first().waitFor();
  const frames = await page.evaluate(() => new Promise((done) => {
    const box = document.getElementById('results');
    box.scrollTop = 0;
    const seen = [];
    // Queued after the list's own scroll handler, so it looks at what this frame paints.
    const look = () => requestAnimationFrame(() => {
      const view = box.getBoundingClientRect();
      const inView = [...box.querySelectorAll('.grid-row:not([hidden]) > .card:not([hidden])')].some((card) => {
        const r = card.getBoundingClientRect();
        return r.bottom > view.top && r.top < view.bottom && r.height > 0;
      });
      seen.push(inView);
    });
    box.addEventListener('scroll', look);
    const step = () => {
      if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) {
        setTimeout(() => { box.removeEventListener('scroll', look); done(seen); }, 50);
        return;
      }
      box.scrollTop += 1500;
      requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  }));
  assert.ok(frames.length > 100, `only ${frames.length} frames were looked at`);
  assert.equal(frames.filter((inView) => !inView).length, 0, `${frames.length} frames`);
  await page.evaluate(() => { document.getElementById('results').scrollTop = 0; });
});

/** For the element, every rectangle of an ancestor up to the scroller that would clip its outline (or shadow). */
function clipReport(selector) {
  return page.evaluate((sel) => {
    const target = document.querySelector(sel);
    const style = getComputedStyle(target);
    const ring = (parseFloat(style.outlineWidth) || 0) + Math.max(0, parseFloat(style.outlineOffset) || 0);
    const own = target.getBoundingClientRect();
    const need = { top: own.top - ring, left: own.left - ring, bottom: own.bottom + ring, right: own.right + ring };
    const cut = [];
    for (let node = target.parentElement; node; node = node.parentElement) {
      const s = getComputedStyle(node);
      const clips = s.overflow !== 'visible' || /paint|strict|content/.test(s.contain);
      if (clips) {
        const r = node.getBoundingClientRect();
        for (const side of ['top', 'left']) if (need[side] < r[side] - 0.5) cut.push(`${node.className || node.tagName} ${side}`);
        for (const side of ['bottom', 'right']) if (need[side] > r[side] + 0.5) cut.push(`${node.className || node.tagName} ${side}`);
      }
      if (node.id === 'results') break;
    }
    return { ring, cut };
  }, selector);
}

test('the focus ring of a card in the first row and the last column is drawn whole', async () => {
  const cols = await page.evaluate(() => Number(getComputedStyle(document.getElementById('results')).getPropertyValue('--cols')));
  const last = page.locator('.grid-row[data-row="0"] > .card').nth(cols - 1);
  await last.locator('.card-name').click();
  await eventually(async () => assert.equal(await last.getAttribute('aria-selected'), 'true'));
  const report = await clipReport('.grid-row[data-row="0"] > .card.focused');
  assert.ok(report.ring >= 2, `no focus ring (${report.ring})`);
  assert.deepEqual(report.cut, []);
  await page.keyboard.press('Escape');
});

test('a two-line name fits its card, and words and numbers are not broken inside', async () => {
  const result = await page.evaluate(() => {
    const card = document.querySelector('.grid-row:not([hidden]) > .card:not([hidden])');
    const name = card.querySelector('.card-name');
    name.textContent = 'Morning walk along the river at sunrise 20240612 final.mp4';
    const info = card.querySelector('.card-info');
    const lines = getComputedStyle(name).lineHeight;
    const text = name.firstChild;
    const unbroken = ['20240612', 'sunrise', 'mp4'].filter((word) => {
      const range = document.createRange();
      const at = text.data.indexOf(word);
      range.setStart(text, at);
      range.setEnd(text, at + word.length);
      const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
      return tops.size === 1;
    });
    const nameBox = name.getBoundingClientRect();
    const infoBox = info.getBoundingClientRect();
    return {
      overflow: info.scrollHeight - info.clientHeight,
      nameInside: nameBox.bottom <= infoBox.bottom + 0.5,
      twoLines: Math.round(nameBox.height / parseFloat(lines)),
      unbroken,
    };
  });
  assert.equal(result.overflow, 0, 'the info box is shorter than its content');
  assert.ok(result.nameInside);
  assert.equal(result.twoLines, 2);
  // "mp4" may fall on a third, clamped line; the words that are shown are whole.
  assert.ok(result.unbroken.includes('20240612') && result.unbroken.includes('sunrise'), JSON.stringify(result.unbroken));
});

test('a grid made while the results had no box still shows whole cards once they have one', async () => {
  // The grid is made anew (list, then grid) while the results area is not laid out at all.
  await page.evaluate(() => { document.getElementById('results-wrap').style.display = 'none'; });
  await page.locator('[data-action="view-list"]').click();
  await page.locator('[data-action="view-grid"]').click();
  await page.evaluate(() => { document.getElementById('results-wrap').style.display = ''; });
  const first = page.locator('.grid-row:not([hidden]) > .card:not([hidden])').first();
  await first.waitFor();
  // Once it has a box again the grid is laid out anew: the info boxes hold their content and no name is squeezed away.
  await eventually(async () => {
    const sizes = await page.evaluate(() => [...document.querySelectorAll('.grid-row:not([hidden]) > .card:not([hidden]) .card-info')]
      .map((info) => [info.scrollHeight - info.clientHeight, info.querySelector('.card-name').getBoundingClientRect().height]));
    assert.ok(sizes.length > 0);
    for (const [overflow, nameHeight] of sizes) {
      assert.equal(overflow, 0, 'the info box is shorter than its content');
      assert.ok(nameHeight > 20, `a name squeezed to ${nameHeight} px`);
    }
  });
  await first.locator('.card-name').click();
});

test('tag chips show whole, with "+n" for those that do not fit', async () => {
  // Long tags on the first cards, so that not all of them fit in one line.
  const ids = await page.evaluate(() => [...document.querySelectorAll('.grid-row[data-row="0"] > .card')].map((c) => Number(c.dataset.id)));
  const long = ['ジャンル/ドキュメンタリー', '場所/北海道/札幌', 'お気に入り', '人物/鈴木/幼少期', '要確認'];
  for (const [i, id] of ids.entries()) {
    await fetch(`${url}/api/videos/${id}/tags`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ tags: long.slice(i % 3).join(', ') }) });
  }
  await page.reload();
  await page.locator('.grid-row[data-row="0"] > .card').first().waitFor();
  const listing = await getJson('/api/videos');
  const tagCount = new Map(listing.map((r) => [r.id, new Set(r.tags.split(',').map((t) => t.trim()).filter(Boolean)).size]));
  // The kept listing shows first; the one with the new tags follows.
  await eventually(async () => assert.equal(await page.locator(`.card[data-id="${ids[0]}"] .chip-more`).count(), 1));
  const cards = await page.evaluate(() => [...document.querySelectorAll('.grid-row:not([hidden]) > .card:not([hidden])')].map((card) => {
    const chips = [...card.querySelectorAll('.card-tags .chip')];
    const box = card.querySelector('.card-tags').getBoundingClientRect();
    return {
      id: Number(card.dataset.id),
      whole: chips.filter((c) => !c.classList.contains('chip-shrink')).every((c) => c.scrollWidth <= c.clientWidth + 1),
      inside: chips.every((c) => c.getBoundingClientRect().right <= box.right + 0.5),
      shown: chips.filter((c) => !c.classList.contains('chip-more')).length,
      more: Number(chips.find((c) => c.classList.contains('chip-more'))?.textContent.slice(1) ?? 0),
    };
  }));
  assert.ok(cards.some((c) => c.more > 0), 'no card needed "+n"; the fixture should have one');
  for (const c of cards) {
    assert.ok(c.whole && c.inside, `card ${c.id}: a chip is cut`);
    assert.equal(c.shown + c.more, tagCount.get(c.id), `card ${c.id}`);
  }
});

test('after scrolling, every video id is held once and the active descendant is a shown row', async () => {
  await page.locator('.grid-row:not([hidden]) .card-name').first().click();
  for (const top of [3000, 60000, 1200, 0]) {
    // Scrolled, then held until the rows are drawn with the scrolling settled (a jump of more
    // than a screen draws the view alone first, and the rows around it once it settles).
    await page.evaluate((y) => new Promise((done) => {
      const box = document.getElementById('results');
      const settled = () => {
        if (box.classList.contains('flinging')) return;
        box.removeEventListener('rowsdrawn', settled);
        done();
      };
      box.addEventListener('rowsdrawn', settled);
      box.scrollTop = y;
    }), top);
    const check = await page.evaluate(() => {
      const ids = [...document.querySelectorAll('[id^="video-"]')].map((n) => n.id);
      const active = document.getElementById('results').getAttribute('aria-activedescendant');
      const target = active ? document.getElementById(active) : null;
      return { dupes: ids.length - new Set(ids).size, active, shown: target ? !target.closest('[hidden]') : null };
    });
    assert.equal(check.dupes, 0, `at ${top}`);
    if (check.active) assert.equal(check.shown, true, `at ${top}: ${check.active} is not shown`);
  }
  await page.keyboard.press('Escape');
});

test('stars for a selection of all go out as one request, and the toast undoes them', async () => {
  const before = new Map((await getJson('/api/videos')).map((r) => [r.id, r.star_count]));
  const sent = [];
  const count = (request) => { if (/\/api\/videos\/(\d+\/stars|bulk_stars)$/.test(request.url())) sent.push(request.url()); };
  page.on('request', count);
  await page.locator('.grid-row:not([hidden]) .card-name').first().click();
  await page.keyboard.press('Control+a');
  await eventually(async () => assert.match(await page.locator('.selection-count').textContent(), /20,000 件/));
  await page.locator('#selection-bar .menu-button', { hasText: '評価' }).click();
  await page.locator('[role="menuitem"]', { hasText: '★★★☆☆' }).click();
  const undo = page.locator('.toast .toast-action', { hasText: '元に戻す' });
  await undo.waitFor();
  assert.deepEqual(sent.map((u) => new URL(u).pathname), ['/api/videos/bulk_stars']);
  assert.ok((await getJson('/api/videos')).every((r) => r.star_count === 3));
  assert.equal(await page.locator('.card:not([hidden]) .stars').first().getAttribute('aria-label'), '評価 3');

  await undo.click();
  await eventually(async () => {
    const now = await getJson('/api/videos');
    assert.ok(now.every((r) => r.star_count === before.get(r.id)));
  });
  assert.ok(sent.length <= 1 + 6, `${sent.length} requests`);  // one per earlier value
  page.off('request', count);
  await page.keyboard.press('Escape');
});

test('a click on a card\'s stars rates it; a click on the same mark takes the rating away', async () => {
  await page.evaluate(() => { document.getElementById('results').scrollTop = 0; });
  const card = page.locator('.grid-row[data-row="0"] > .card').first();
  const id = Number(await card.getAttribute('data-id'));
  const stars = async () => (await getJson('/api/videos')).find((r) => r.id === id).star_count;
  const chosen = ((await stars()) % 5) + 1;  // another rating than the one it has
  await card.locator(`.star[data-star="${chosen}"]`).click();
  await eventually(async () => assert.equal(await stars(), chosen));
  assert.equal(await card.locator('.stars').textContent(), '★'.repeat(chosen) + '☆'.repeat(5 - chosen));
  await card.locator(`.star[data-star="${chosen}"]`).click();
  await eventually(async () => assert.equal(await stars(), 0));
});

test('error toasts and unrated stars keep a readable contrast in both themes', async () => {
  await page.mouse.move(0, 0);     // a pointer left over a card's stars previews a rating on them
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    const ratios = await page.evaluate(async () => {
      const { toast } = await import('/static/static/toast.js');
      const item = toast('ファイルが見つかりません', 'error');
      const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
      const lum = ([r, g, b]) => {
        const f = (c) => { const v = c / 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
        return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
      };
      const ratio = (a, b) => { const [x, y] = [lum(rgb(a)), lum(rgb(b))].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
      const s = getComputedStyle(item);
      const toastRatio = ratio(s.color, s.backgroundColor);
      item.remove();
      const off = document.querySelector('.card:not([hidden]) .star:not(.on)');
      const card = off.closest('.card');
      const starRatio = ratio(getComputedStyle(off).color, getComputedStyle(card).backgroundColor);
      return { toastRatio, starRatio };
    });
    assert.ok(ratios.toastRatio >= 4.5, `${scheme} error toast ${ratios.toastRatio.toFixed(2)}:1`);
    assert.ok(ratios.starRatio >= 3, `${scheme} unrated star ${ratios.starRatio.toFixed(2)}:1`);
  }
  await page.emulateMedia({ colorScheme: 'light' });
});

// Listing requests answered in full (on opening, one is sent at once and given up when a kept listing is found).
const listingRequests = () => {
  const seen = [];
  const count = (request) => { if (/\/api\/videos\?/.test(request.url())) seen.push(request.url()); };
  page.on('requestfinished', count);
  return { seen, stop: () => page.off('requestfinished', count) };
};
const shownCount = () => page.locator('#result-count').textContent();

/**
 * Counts the page's "listingchecked" events (its list in view agreed with the server) in
 * window.listingChecks, now and after every reload; returns the count so far.
 */
const countChecks = async () => {
  const install = () => {
    if (window.listingChecks !== undefined) return;
    window.listingChecks = 0;
    document.addEventListener('listingchecked', () => { window.listingChecks += 1; });
  };
  await page.addInitScript(install);
  await page.evaluate(install);
  return page.evaluate(() => window.listingChecks);
};
/** Waits until the page has checked its list more than `after` times. */
const checkedAfter = (after) => page.waitForFunction((n) => window.listingChecks > n, after);

test('switching between the library and the hidden list loads nothing again while nothing changes', async () => {
  const round = async () => {
    for (const action of ['show-hidden', 'show-library']) {
      const before = await countChecks();
      await page.locator(`[data-action="${action}"][aria-pressed]`).click();
      await page.locator(`[data-action="${action}"][aria-pressed="true"]`).waitFor();
      await checkedAfter(before);  // any load the switch asked for is done by then
    }
    await eventually(async () => assert.equal(await shownCount(), '20,000 件'));
  };
  await round();                    // each list once, and what earlier tests changed
  const requests = listingRequests();
  await round();
  await round();
  requests.stop();
  assert.deepEqual(requests.seen, []);
});

test('a reload shows the kept listing without loading it when nothing changed, and loads it when something did', async () => {
  // A first reload checks what earlier tests changed here, and keeps the listing as the server has it.
  await page.reload();
  await eventually(async () => assert.equal(await shownCount(), '20,000 件'));
  // The page keeps a listing when it is idle: the next reload counts only once it is kept.
  const version = String((await getJson('/api/catalogue-version')).version);
  await eventually(async () => assert.equal(await keptVersion(), version), 15000);
  await countChecks();
  let requests = listingRequests();
  await page.reload();
  await page.locator('.grid-row[data-row="0"] > .card').first().waitFor();
  await eventually(async () => assert.equal(await shownCount(), '20,000 件'));
  await checkedAfter(0);  // the reloaded page's check against the server, and any load it asked for
  requests.stop();
  assert.deepEqual(requests.seen, []);

  const first = page.locator('.grid-row[data-row="0"] > .card').first();
  const id = Number(await first.getAttribute('data-id'));
  const now = (await getJson('/api/videos')).find((r) => r.id === id).star_count;
  const next = (now + 2) % 6;
  await fetch(`${url}/api/videos/${id}/stars`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ star_count: next }) });
  requests = listingRequests();
  await page.reload();
  await eventually(async () => assert.equal(await page.locator(`.card[data-id="${id}"] .stars`).getAttribute('aria-label'), next === 0 ? '評価なし' : `評価 ${next}`));
  requests.stop();
  assert.equal(requests.seen.length, 1);
});

/** What the page keeps of the library: { version, count, distinct ids, stars of `id` }, or null. */
const keptLibrary = (id) => page.evaluate((id) => new Promise((resolve) => {
  const open = indexedDB.open('kestrava-page');
  open.onsuccess = () => {
    const db = open.result;
    const read = db.transaction('listings').objectStore('listings').get('library');
    read.onsuccess = async () => {
      db.close();
      const kept = read.result;
      if (!kept) { resolve(null); return; }
      const records = await new Response(kept.bytes).json();
      resolve({ version: kept.version, count: records.length, distinct: new Set(records.map((r) => r.id)).size, stars: records.find((r) => r.id === id)?.star_count });
    };
    read.onerror = () => { db.close(); resolve(null); };
  };
  open.onerror = () => resolve(null);
}), id);

test('stars set on the page are kept with the whole listing, written a slice at a time', async () => {
  await page.evaluate(() => { document.getElementById('results').scrollTop = 0; });
  const card = page.locator('.grid-row[data-row="0"] > .card').first();
  const id = Number(await card.getAttribute('data-id'));
  const chosen = (((await getJson('/api/videos')).find((r) => r.id === id).star_count) % 5) + 1;
  await card.locator(`.star[data-star="${chosen}"]`).click();
  await eventually(async () => {
    const kept = await keptLibrary(id);
    assert.ok(kept?.version.startsWith('edited:'), kept?.version);
    assert.deepEqual({ count: kept.count, distinct: kept.distinct, stars: kept.stars }, { count: 20000, distinct: 20000, stars: chosen });
  }, 15000);
});

test('search ignores kana, width and case', async () => {
  const listing = await getJson('/api/videos');
  const search = page.locator('#search');
  for (const [typed, word] of [['らいぶ', 'ライブ'], ['ＳＵＮＳＥＴ', 'sunset'], ['ﾗｲﾌﾞ', 'ライブ'], ['ＣｏＮＣＥＲＴ', 'concert']]) {
    const expected = listing.filter((r) => `${r.filename}\n${r.file_path}\n${r.tags}`.toLowerCase().includes(word)).length;
    assert.ok(expected > 0, word);
    await search.fill(typed);
    await eventually(async () => assert.equal(await shownCount(), `${expected.toLocaleString('en-US')} / 20,000 件`));
  }
  await search.fill('');
  await eventually(async () => assert.equal(await shownCount(), '20,000 件'));
});

test('a branch of 1,200 sub-tags opens a page at a time, and arrow keys move through the tree', async () => {
  const id = Number(await page.locator('.grid-row[data-row="0"] > .card').first().getAttribute('data-id'));
  const tags = Array.from({ length: 1200 }, (_, i) => `大量/${String(i).padStart(4, '0')}`).join(', ');
  await fetch(`${url}/api/videos/${id}/tags`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ tags }) });
  await page.reload();
  const twisty = page.locator('#tag-tree .twisty[data-path="大量"]');
  await twisty.waitFor();
  await twisty.click();
  await page.locator('#tag-tree .tree-label[data-path="大量/0000"]').waitFor();
  assert.ok(await page.locator('#tag-tree .tree-label[data-path^="大量/"]').count() <= 200);
  const more = page.locator('#tag-tree .tree-more');
  assert.match(await more.textContent(), /残り 1,000 件/);
  await more.click();
  assert.equal(await page.locator('#tag-tree .tree-label[data-path^="大量/"]').count(), 1200);

  await page.locator('#tag-tree .tree-label[data-path="大量/0000"]').focus();
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.path), '大量/0001');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.path), '大量');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.locator('#tag-tree .tree-label[data-path^="大量/"]').count(), 0);
  await page.keyboard.press('ArrowRight');
  assert.ok(await page.locator('#tag-tree .tree-label[data-path^="大量/"]').count() > 0);
});

test('the detailed filter: tags all/any/not, ranges and a folder, saved by name and one click away', async () => {
  const listing = await getJson('/api/videos');
  const tagsOf = (r) => r.tags.split(',').map((t) => t.trim()).filter(Boolean);
  const under = (tags, path) => tags.some((t) => t === path || t.startsWith(`${path}/`));
  const expected = listing.filter((r) => {
    const tags = tagsOf(r);
    return under(tags, '人物') && !under(tags, '要確認') && (under(tags, 'お気に入り') || under(tags, '場所'))
      && r.duration >= 10 * 60 && r.duration <= 120 * 60 && r.star_count >= 2
      && /^D:\\Videos\\旅行(\\|$)/.test(r.file_path.slice(0, r.file_path.lastIndexOf('\\')));
  }).length;
  assert.ok(expected > 0, 'the fixture has no match');

  await page.locator('[data-action="open-find"]').click();
  const dialog = page.locator('dialog.modal-find[open]');
  await dialog.locator('#find-all').fill('人物');
  await dialog.locator('#find-any').fill('お気に入り, 場所');
  await dialog.locator('#find-not').fill('要確認');
  await dialog.locator('#find-minutes-lo').fill('10');
  await dialog.locator('#find-minutes-hi').fill('120');
  await dialog.locator('#find-stars-lo').fill('2');
  await dialog.locator('#find-folder').fill('D:\\Videos\\旅行');
  await dialog.locator('#find-name').fill('旅の人物');
  await dialog.locator('button', { hasText: '絞り込む' }).click();
  await eventually(async () => assert.equal(await shownCount(), `${expected.toLocaleString('en-US')} / 20,000 件`));

  await page.locator('[data-action="open-find"]').click();
  await page.locator('dialog.modal-find[open] button', { hasText: '解除' }).click();
  await eventually(async () => assert.equal(await shownCount(), '20,000 件'));
  // The preferences are saved a moment after the change: reloaded once the server holds the
  // saved search and the cleared filter.
  await eventually(async () => {
    const saved = await getJson('/api/ui-settings');
    assert.ok((saved.saved_searches ?? []).some((s) => s.name === '旅の人物'), JSON.stringify(saved));
    assert.deepEqual(saved.filters?.find?.all ?? [], []);
  });
  await page.reload();
  const saved = page.locator('#saved-searches .saved-search-apply', { hasText: '旅の人物' });
  await saved.click();
  await eventually(async () => assert.equal(await shownCount(), `${expected.toLocaleString('en-US')} / 20,000 件`));
  await page.locator('#saved-searches .saved-search-remove').click();
  assert.equal(await page.locator('#saved-searches').isVisible(), false);
  await page.locator('[data-action="open-find"]').click();
  await page.locator('dialog.modal-find[open] button', { hasText: '解除' }).click();
});

test('the list view has a folder column, and the name column is wide enough at 1280 px', async () => {
  await page.locator('[data-action="view-list"]').click();
  const row = page.locator('.list-row:not([hidden])').first();
  await row.waitFor();
  const id = Number(await row.getAttribute('data-id'));
  const record = (await getJson('/api/videos')).find((r) => r.id === id);
  assert.equal(await row.locator('.cell-folder').textContent(), record.file_path.slice(0, record.file_path.lastIndexOf('\\')));
  const width = await row.locator('.cell-name').evaluate((n) => n.getBoundingClientRect().width);
  assert.ok(width >= 300, `the name column is ${width} px`);
  await page.locator('[data-action="view-grid"]').click();
});

test('while thumbnails are made, a card gets its cover once its set is complete, without loading the listing', async () => {
  const bare = page.locator('.grid-row:not([hidden]) > .card:not([hidden]) .cover.no-cover');
  const [id, other] = await Promise.all([0, 1].map((n) => bare.nth(n).evaluate((cover) => Number(cover.parentElement.dataset.id))));
  const incomplete = (await getJson('/api/videos')).filter((r) => !r.has_thumbnail && r.id !== id && r.id !== other).map((r) => r.id);
  // The task is played by the routes: the status says it runs; the journal, read on from the
  // page's cursor, names the set of `id`, then no longer holds what followed the cursor, so the
  // sets are tested once and `other` is found complete.
  const journal = { 105: { ids: [id], next: 106 }, 106: { ids: [], next: 109, too_old: true }, 109: { ids: [], next: 109 } };
  await page.route('**/api/status', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify({ is_running: true, task_name: 'サムネイル生成', progress_str: '1 / 9 件', percent: 10, cancel_requested: false }) }));
  await page.route('**/api/thumbnails/completed?*', (route) => {
    const after = new URL(route.request().url()).searchParams.get('after');
    route.fulfill({ contentType: 'application/json', body: JSON.stringify(journal[after] ?? { ids: [], next: 105 }) });
  });
  await page.route('**/api/videos/incomplete_thumbs', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ids: incomplete }) }));
  const requests = listingRequests();
  const tested = [];
  const countTests = (request) => { if (request.url().includes('/api/videos/incomplete_thumbs')) tested.push(request.url()); };
  page.on('request', countTests);
  const cover = (n) => page.locator(`.card[data-id="${n}"] .cover img`).getAttribute('src');
  try {
    await eventually(async () => assert.match(await cover(id) ?? '', new RegExp(`/thumbnails/${id}\\.jpg`)), 15000);
    assert.equal(await page.locator(`.card[data-id="${other}"] .cover.no-cover`).count(), 1);
    assert.equal(tested.length, 0);
    await eventually(async () => assert.match(await cover(other) ?? '', new RegExp(`/thumbnails/${other}\\.jpg`)), 15000);
    await page.waitForRequest((r) => r.url().endsWith('/api/thumbnails/completed?after=109'));
    assert.equal(tested.length, 1);
    assert.deepEqual(requests.seen, []);
  } finally {
    requests.stop();
    page.off('request', countTests);
    await page.unroute('**/api/videos/incomplete_thumbs');
    await page.unroute('**/api/thumbnails/completed?*');
    await page.unroute('**/api/status');
  }
});

test('hiding says the frame images go, and its undo brings the video back as it was, with nothing sent', async () => {
  // The card is named by its id: covers arriving from the earlier test may still redraw the
  // first row, and a click must land on the video whose id was read.
  const id = Number(await page.locator('.grid-row[data-row="0"] > .card').first().getAttribute('data-id'));
  const before = (await getJson('/api/videos')).find((r) => r.id === id);
  const sent = [];
  const note = (request) => { if (/\/api\/videos\/(remove_from_db|rebuild_thumbnails)$/.test(request.url())) sent.push(request.url()); };
  page.on('request', note);
  await page.locator(`.card[data-id="${id}"] .card-name`).click();
  await page.keyboard.press('h');
  const toastItem = page.locator('.toast', { hasText: 'サムネイルは削除されます' });
  await toastItem.waitFor();
  await eventually(async () => assert.equal(await page.locator(`.card[data-id="${id}"]`).count(), 0));
  await toastItem.locator('.toast-action', { hasText: '元に戻す' }).click();
  await eventually(async () => assert.equal(await page.locator(`.card[data-id="${id}"]`).count(), 1));
  await page.locator('.toast', { hasText: '元に戻しました' }).waitFor();
  page.off('request', note);
  assert.deepEqual(sent, []);
  const after = (await getJson('/api/videos')).find((r) => r.id === id);
  assert.deepEqual([after.comment3, after.has_thumbnail], [before.comment3, before.has_thumbnail]);
});

test('a tag added to a selection is taken off again by the toast\'s undo, only where it was added', async () => {
  await page.evaluate(() => { document.getElementById('results').scrollTop = 0; });
  const cards = page.locator('.grid-row[data-row="0"] > .card[data-id]:not([hidden])');
  await cards.nth(1).waitFor();
  const [a, b] = [Number(await cards.nth(0).getAttribute('data-id')), Number(await cards.nth(1).getAttribute('data-id'))];
  await fetch(`${url}/api/videos/${b}/tags`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ tags: '取り消し確認' }) });
  await page.reload();
  await eventually(async () => assert.equal(await page.locator(`.card[data-id="${b}"] .chip`).first().textContent(), '取り消し確認'));
  await page.locator(`.card[data-id="${a}"] .card-name`).click();
  await page.locator(`.card[data-id="${b}"] .card-name`).click({ modifiers: ['Control'] });
  await page.locator('#selection-bar .menu-button', { hasText: 'タグ' }).click();
  await page.locator('[role="menuitem"]', { hasText: 'タグを追加' }).click();
  const dialog = page.locator('dialog[open]');
  await dialog.locator('input').first().fill('取り消し確認');
  await dialog.locator('button', { hasText: '追加' }).click();
  const undone = page.waitForRequest((r) => r.url().endsWith('/api/videos/bulk_remove_tags'));
  await page.locator('.toast .toast-action', { hasText: '元に戻す' }).click();
  assert.deepEqual(JSON.parse((await undone).postData()), { video_ids: [a], tag: '取り消し確認' });
  const listing = await getJson('/api/videos');
  await eventually(async () => {
    const tags = new Map((await getJson('/api/videos')).map((r) => [r.id, r.tags]));
    assert.equal(tags.get(b), '取り消し確認');
    assert.ok(!String(tags.get(a)).includes('取り消し確認'));
  });
  assert.ok(listing.length > 0);
  await page.keyboard.press('Escape');
});
