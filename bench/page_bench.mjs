// Loads the page with 100,000 generated records (served by the mock server) in headless
// Chromium and measures the time to the first cards and the longest frame while the grid is
// scrolled to its end, at 1280x720 and at 3840x2160. Each frame jumps by a screen or more,
// the heaviest kind of scrolling (every row new in every frame). Headless Chromium here
// rasterises in software (--disable-gpu), which weighs most on the 4K figure.
import { createMockServer } from '../tests/e2e/mock_server.mjs';
import { launchBrowser } from '../tests/e2e/harness.mjs';

const RECORDS = Number(process.env.KESTRAVA_BENCH_RECORDS ?? 100000);
const FRAMES = 600;                     // the scroll to the end takes this many frames
const FLOOR_FIRST_CARDS_MS = 2500;
const FLOOR_FRAME_MS = 50;

/** Runs in the page: scrolls the results to the end in FRAMES steps, one per frame. */
function scrollToEnd(frames) {
  return new Promise((done) => {
    const scroller = document.getElementById('results');
    const step = Math.ceil((scroller.scrollHeight - scroller.clientHeight) / frames);
    const longTasks = [];
    const observer = new PerformanceObserver((list) => { for (const e of list.getEntries()) longTasks.push(e.duration); });
    observer.observe({ entryTypes: ['longtask'] });
    let last = performance.now();
    let longest = 0;
    let count = 0;
    let over = 0;
    const frame = (now) => {
      longest = Math.max(longest, now - last);
      if (now - last > 50) over += 1;
      last = now;
      count += 1;
      const before = scroller.scrollTop;
      if (before + scroller.clientHeight >= scroller.scrollHeight - 1 || count > frames * 2) {
        observer.disconnect();
        done({ longest, over, count, step, longestTask: Math.max(0, ...longTasks), cardsInDom: document.querySelectorAll('.card').length });
        return;
      }
      scroller.scrollTop = before + step;
      if (scroller.scrollTop === before) {           // cannot go further
        observer.disconnect();
        done({ longest, over, count, step, longestTask: Math.max(0, ...longTasks), cardsInDom: document.querySelectorAll('.card').length, stuckAt: before });
        return;
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame((now) => { last = now; requestAnimationFrame(frame); });
  });
}

async function measure(browser, url, width, height) {
  const context = await browser.newContext({ viewport: { width, height }, locale: 'ja-JP' });
  const page = await context.newPage();
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(() => document.querySelector('.grid-row:not([hidden]) .card .card-name')?.textContent, null, { polling: 'raf', timeout: 60000 });
  const firstCards = await page.evaluate(() => performance.now());
  // Scrolling starts once the first screen's covers have loaded: the figure is about scrolling.
  await page.waitForFunction(() => [...document.querySelectorAll('.card img[src]')].every((img) => img.complete), null, { timeout: 30000 });
  await page.waitForTimeout(500);
  const scroll = await page.evaluate(scrollToEnd, FRAMES);
  const lastName = await page.evaluate(() => document.getElementById('result-count').textContent);
  await context.close();
  return { firstCards, ...scroll, lastName };
}

const fmt = (n) => n.toFixed(0).padStart(5);

const mock = createMockServer({ count: RECORDS });
const url = await mock.listen();
await (await fetch(`${url}/api/videos`)).arrayBuffer();   // the stand-in server builds its reply once
const browser = await launchBrowser();
try {
  console.log(`page with ${RECORDS.toLocaleString('en-US')} records (grid view, the scroll to the end in ${FRAMES} frames)`);
  for (const [width, height] of [[1280, 720], [3840, 2160]]) {
    const r = await measure(browser, url, width, height);
    console.log(`  ${width}x${height}: first cards ${fmt(r.firstCards)} ms (floor ${FLOOR_FIRST_CARDS_MS} ms, ratio ${(r.firstCards / FLOOR_FIRST_CARDS_MS).toFixed(2)})`
      + ` | longest frame ${fmt(r.longest)} ms (floor ${FLOOR_FRAME_MS} ms, ratio ${(r.longest / FLOOR_FRAME_MS).toFixed(2)})`
      + ` | ${r.over} of ${r.count} frames over 50 ms, longest task ${r.longestTask.toFixed(0)} ms, steps of ${r.step} px, ${r.cardsInDom} cards in the DOM, ${r.lastName}`);
  }
} finally {
  await browser.close();
  await mock.close();
}
