// The sorted order after an edit (catalogue.js): the few records whose sorted field changed are
// moved to their places, which must give exactly the order a whole sort gives.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importPageModule } from './page_module.mjs';

const { resortChanged, sortedRecords } = await importPageModule('catalogue.js');

/** A small fixed sequence of numbers in [0, 1), the same on every run. */
function numbers(seed) {
  let x = seed;
  return () => { x = (x * 1103515245 + 12345) % 2147483648; return x / 2147483648; };
}

function records(count, next) {
  return Array.from({ length: count }, (_, i) => ({
    id: i + 1,
    star_count: next() < 0.1 ? null : Math.floor(next() * 6),   // many ties, and some without a value
    play_count: Math.floor(next() * 4),
    last_accessed: next() < 0.3 ? '' : `2026-0${1 + Math.floor(next() * 9)}-1${Math.floor(next() * 10)}T00:00:00.000000`,
  }));
}

const ids = (list) => list.map((r) => r.id);

test('moving the changed records gives the order of a whole sort, for every changed field and direction', () => {
  const edits = [
    ['stars', (r, next) => { r.star_count = Math.floor(next() * 6); }],
    ['plays', (r) => { r.play_count += 1; }],
    ['played', (r, next) => { r.last_accessed = `2027-01-0${1 + Math.floor(next() * 9)}T12:00:00.000000`; }],
  ];
  for (const [sortKey, edit] of edits) {
    for (const sortDir of ['asc', 'desc']) {
      for (const count of [1, 2, 17, 64]) {
        const next = numbers(count * 7 + sortDir.length);
        const list = records(400, next);
        const options = { sortKey, sortDir };
        const held = sortedRecords(list, options, null);
        const changed = Array.from({ length: count }, () => list[Math.floor(next() * list.length)]);  // repeats too
        for (const record of changed) edit(record, next);
        const moved = resortChanged(held, changed);
        assert.deepEqual(ids(moved.sorted), ids(sortedRecords(list, options, null).sorted), `${sortKey} ${sortDir} ${count}`);
        assert.equal(moved.records, list);
      }
    }
  }
});

test('many changed records, or no order held, ask for a whole sort', () => {
  const list = records(200, numbers(3));
  const held = sortedRecords(list, { sortKey: 'stars', sortDir: 'desc' }, null);
  assert.equal(resortChanged(held, list.slice(0, 65)), null);
  assert.equal(resortChanged(null, list.slice(0, 1)), null);
});
