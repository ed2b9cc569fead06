// The page's rules behind the detail panel, the menu and the watched filter: the five frames'
// times (the server's fixed positions), a pop-up's place inside the window, the watched
// states and the order of "続きを見る", and the detailed filter's watched state as stored.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importPageModule } from './page_module.mjs';

const { frameTimes } = await importPageModule('frame_times.js');
const { placeInside } = await importPageModule('placement.js');
const { resumeOrder, watchState } = await importPageModule('watch_state.js');
const { readFind } = await importPageModule('find.js');
const { findActive } = await importPageModule('find_filter.js');

test('frame n is taken at trunc(frames × n ÷ 6) ÷ fps, or at n/6 of the length without a rate', () => {
  const cases = [
    { duration: 10, fps: 10, times: [1.6, 3.3, 5, 6.6, 8.3] },          // 100 frames: 16, 33, 50, 66, 83
    { duration: 3, fps: 10, times: [0.5, 1, 1.5, 2, 2.5] },
    { duration: 0.5, fps: 10, times: [0, 0.1, 0.2, 0.3, 0.4] },          // 5 frames: 0..4
    { duration: 20.02, fps: 29.97, times: [100, 200, 300, 400, 500].map((f) => f / 29.97) },  // 600 frames
    { duration: 12, fps: null, times: [2, 4, 6, 8, 10] },
    { duration: 0, fps: 25, times: [0, 0, 0, 0, 0] },
    { duration: null, fps: null, times: [0, 0, 0, 0, 0] },
  ];
  for (const c of cases) {
    const got = frameTimes(c.duration, c.fps);
    assert.equal(got.length, 5);
    got.forEach((t, i) => assert.ok(Math.abs(t - c.times[i]) < 1e-9, `${JSON.stringify(c)}: ${got}`));
  }
});

test('a pop-up stays inside the window: at the point, flipped at the far edges, pushed in where neither side fits', () => {
  const room = { width: 1000, height: 700 };
  const size = { width: 200, height: 300 };
  const cases = [
    [{ x: 100, y: 100 }, { left: 100, top: 100 }],
    [{ x: 990, y: 690 }, { left: 790, top: 390 }],       // the bottom-right corner: up and to the left
    [{ x: 900, y: 50 }, { left: 700, top: 50 }],
    [{ x: 150, y: 200 }, { left: 150, top: 200 }],
  ];
  for (const [point, want] of cases) assert.deepEqual(placeInside(point, size, room), want, JSON.stringify(point));
  // Taller than the window: from the top margin.
  assert.deepEqual(placeInside({ x: 10, y: 400 }, { width: 100, height: 900 }, room), { left: 10, top: 6 });
});

test('watched states and the order of 続きを見る', () => {
  const table = [
    [null, 'unwatched'],
    [{ position: null, watched: false }, 'unwatched'],
    [{ position: 40, watched: false }, 'partial'],
    [{ position: 40, watched: true }, 'watched'],
    [{ position: null, watched: true }, 'watched'],
  ];
  for (const [view, want] of table) assert.equal(watchState(view), want, JSON.stringify(view));
  const views = new Map([
    [1, { position: 20, watched: false, last_watched: '2027-01-02T10:00:00' }],
    [2, { position: null, watched: true, last_watched: '2027-01-03T10:00:00' }],
    [3, { position: 30, watched: false, last_watched: '2027-01-04T09:00:00' }],
    [4, { position: 50, watched: true, last_watched: '2027-01-05T09:00:00' }],
    [5, { position: 10, watched: false, last_watched: null }],
  ]);
  const records = [1, 2, 3, 4, 5, 6].map((id) => ({ id }));
  assert.deepEqual(resumeOrder(records, (id) => views.get(id) ?? null).map((r) => r.id), [3, 1, 5]);
});

test('the detailed filter keeps a sound watched state and reads a filter of an earlier version without one', () => {
  for (const value of ['unwatched', 'partial', 'watched']) {
    const find = readFind({ watched: value });
    assert.equal(find.watched, value);
    assert.ok(findActive(find));
  }
  for (const saved of [{ all: ['夏'] }, { watched: 'seen' }, { watched: 1 }, null]) {
    const find = readFind(saved);
    assert.equal('watched' in find, false, JSON.stringify(saved));
  }
  assert.equal(findActive(readFind({})), false);
});
