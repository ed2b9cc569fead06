// The page with 100,000 generated records (served by the mock server) in headless Chromium,
// this checkout's page side by side with an earlier one (KESTRAVA_BENCH_BASE_FRONTEND, a
// frontend/ folder; page.sh lays out the base commit's), each on its own stand-in server with
// the same records, measured alternately in one run:
//   - first cards, cold (a new browser profile) and warm (the page opened again, nothing changed);
//   - a search's time from the key to the next painted frame ("銀河");
//   - dragging the scroll bar from top to bottom (600 frames): the longest frame and the
//     count of frames with no card in view;
//   - the longest task of the page's thread (PerformanceObserver 'longtask', over 50 ms) from
//     a star set on one video until the page has kept its edited listing (0: none over 50 ms).
// At 1280x720. Headless Chromium here rasterises in software (--disable-gpu).
import { createMockServer } from '../tests/e2e/mock_server.mjs';
import { launchBrowser } from '../tests/e2e/harness.mjs';

const RECORDS = Number(process.env.KESTRAVA_BENCH_RECORDS ?? 100000);
const FRAMES = 600;
const ROUNDS = Number(process.env.KESTRAVA_BENCH_ROUNDS ?? 2);
const GOALS = { warm: 500, cold: 1200, search: 100 };

/** Runs in the page: the scroll bar dragged to the end in `frames` steps, one a frame. */
function dragToEnd(frames) {
  return new Promise((done) => {
    const scroller = document.getElementById('results');
    scroller.scrollTop = 0;
    const step = Math.ceil((scroller.scrollHeight - scroller.clientHeight) / frames);
    let last = performance.now();
    let longest = 0;
    let count = 0;
    let blank = 0;
    // Looks after the list's own scroll handler has drawn, at what this frame paints.
    const look = () => requestAnimationFrame(() => {
      const view = scroller.getBoundingClientRect();
      const seen = [...scroller.querySelectorAll('.card')].some((card) => {
        if (card.hidden || card.closest('[hidden]')) return false;
        const r = card.getBoundingClientRect();
        return r.height > 0 && r.bottom > view.top && r.top < view.bottom && getComputedStyle(card.parentElement.parentElement).contentVisibility !== 'hidden';
      });
      if (!seen) blank += 1;
    });
    scroller.addEventListener('scroll', look);
    const frame = (now) => {
      longest = Math.max(longest, now - last);
      last = now;
      count += 1;
      const before = scroller.scrollTop;
      if (before + scroller.clientHeight >= scroller.scrollHeight - 1 || count > frames * 2) {
        setTimeout(() => { scroller.removeEventListener('scroll', look); done({ longest, count, blank }); }, 50);
        return;
      }
      scroller.scrollTop = before + step;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame((now) => { last = now; requestAnimationFrame(frame); });
  });
}

/** Runs in the page: types the query into the search field; ms from the key to the next frame after the count changed. */
function searchToPaint(query) {
  return new Promise((done) => {
    const input = document.getElementById('search');
    const count = document.getElementById('result-count');
    const before = count.textContent;
    const t0 = performance.now();
    input.value = query;
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const wait = () => {
      if (count.textContent !== before) { requestAnimationFrame(() => done(performance.now() - t0)); return; }
      if (performance.now() - t0 > 5000) { done(NaN); return; }
      requestAnimationFrame(wait);
    };
    requestAnimationFrame(wait);
  });
}

const EDIT_WATCH = 9000;         // the keeping starts 2.5 s after the edit; this covers its end too

/** Runs in the page: starts collecting the tasks over 50 ms. */
function watchLongTasks() {
  window.benchLongest = 0;
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.benchLongest = Math.max(window.benchLongest, entry.duration);
  }).observe({ entryTypes: ['longtask'] });
}

/** Sets the first card's stars with the keyboard; the longest task until the edited listing is kept. */
async function editLongest(page) {
  await page.locator('.card').first().click();
  await page.waitForTimeout(1000);
  await page.evaluate(watchLongTasks);
  await page.keyboard.press('3');
  await page.waitForTimeout(EDIT_WATCH);
  return page.evaluate(() => window.benchLongest);
}

const firstCard = (page) => page.waitForFunction(() => document.querySelector('.grid-row:not([hidden]) .card:not([hidden]) .card-name')?.textContent, null, { polling: 'raf', timeout: 60000 });

async function measure(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, locale: 'ja-JP' });
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'commit' });
  await firstCard(page);
  const cold = await page.evaluate(() => performance.now());
  await page.waitForFunction(() => document.getElementById('result-count').textContent.includes('件'), null, { timeout: 60000 });
  await page.waitForTimeout(4000);    // the page settles (and keeps its listing, where it does)
  const search = await page.evaluate(searchToPaint, '銀河');
  await page.evaluate(searchToPaint, '');
  await page.waitForTimeout(500);
  const drag = await page.evaluate(dragToEnd, FRAMES);
  await page.goto(url, { waitUntil: 'commit' });
  await firstCard(page);
  const warm = await page.evaluate(() => performance.now());
  await page.waitForFunction(() => document.getElementById('result-count').textContent.includes('件'), null, { timeout: 60000 });
  await page.waitForTimeout(4000);
  const edit = await editLongest(page);
  await context.close();
  return { cold, warm, search, edit, ...drag };
}

const base = process.env.KESTRAVA_BENCH_BASE_FRONTEND;
const pages = [{ name: 'this page', frontend: undefined }];
if (base) pages.unshift({ name: 'earlier page', frontend: base });

const servers = [];
for (const p of pages) {
  const mock = createMockServer({ count: RECORDS, frontend: p.frontend });
  const url = await mock.listen();
  await (await fetch(`${url}/api/videos`)).arrayBuffer();   // the stand-in server builds its reply once
  servers.push({ ...p, mock, url, runs: [] });
}
const browser = await launchBrowser();
try {
  for (let round = 0; round < ROUNDS; round += 1) {
    for (const s of servers) s.runs.push(await measure(browser, s.url));
  }
  const best = (runs, key) => Math.min(...runs.map((r) => r[key]));
  const worst = (runs, key) => Math.max(...runs.map((r) => r[key]));
  console.log(`page with ${RECORDS.toLocaleString('en-US')} records at 1280x720, best of ${ROUNDS} (the drag and the edit: the worst of ${ROUNDS})`);
  const rows = servers.map((s) => ({
    name: s.name,
    cold: best(s.runs, 'cold'), warm: best(s.runs, 'warm'), search: best(s.runs, 'search'),
    longest: worst(s.runs, 'longest'), blank: worst(s.runs, 'blank'), frames: s.runs[0].count, edit: worst(s.runs, 'edit'),
  }));
  for (const r of rows) {
    console.log(`  ${r.name.padEnd(12)} first cards cold ${r.cold.toFixed(0).padStart(5)} ms (goal ${GOALS.cold}) | warm ${r.warm.toFixed(0).padStart(5)} ms (goal ${GOALS.warm})`
      + ` | search "銀河" to paint ${r.search.toFixed(0).padStart(4)} ms (goal ${GOALS.search})`
      + ` | drag: longest frame ${r.longest.toFixed(0).padStart(4)} ms, ${r.blank} of ${r.frames} frames with no card in view`
      + ` | after a star edit: longest task ${r.edit.toFixed(0).padStart(4)} ms (goal under 50)`);
  }
  if (rows.length === 2) {
    const [was, now] = rows;
    const ratio = (key) => (now[key] / was[key]).toFixed(2);
    console.log(`  ratio this/earlier: cold ${ratio('cold')}, warm ${ratio('warm')}, search ${ratio('search')}, longest frame ${ratio('longest')}`);
  }
} finally {
  await browser.close();
  for (const s of servers) await s.mock.close();
}
