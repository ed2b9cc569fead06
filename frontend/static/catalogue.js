// The listing as the page holds it: records prepared once for searching and sorting, and
// the view (filter, then sort) computed from them.
import { findActive, matchesFind } from './find_filter.js';
import { mediaOf, pixelCount } from './media_info.js';
import { matchesTagPath, visibleTags } from './tags.js';

export { folderOf } from './find_filter.js';

export const SORT_KEYS = {
  name: { label: '名前', defaultDir: 'asc' },
  added: { label: '追加日', field: 'added_at', defaultDir: 'desc' },
  modified: { label: '更新日', field: 'file_mtime', defaultDir: 'desc' },
  size: { label: 'サイズ', field: 'file_size', defaultDir: 'desc' },
  resolution: { label: '解像度', value: (r) => pixelCount(mediaOf(r.id)), defaultDir: 'desc' },
  duration: { label: '長さ', field: 'duration', defaultDir: 'desc' },
  stars: { label: '評価', field: 'star_count', defaultDir: 'desc' },
  plays: { label: '再生回数', field: 'play_count', defaultDir: 'desc' },
  played: { label: '最終再生', field: 'last_accessed', defaultDir: 'desc' },
};

const NON_ASCII = /[^\x00-\x7f]/;

const KATAKANA = /[\u30a1-\u30f6]/g;

/**
 * Folds width, case and kana, so that "ＡＢＣ" finds "abc", "ｱﾆﾒ" and "あにめ" find "アニメ",
 * and the other way round: full and half width by NFKC, katakana onto hiragana.
 */
export function foldForSearch(text) {
  const s = String(text ?? '');
  if (!NON_ASCII.test(s)) return s.toLowerCase();
  return s.normalize('NFKC').toLowerCase().replace(KATAKANA, (c) => String.fromCharCode(c.charCodeAt(0) - 0x60));
}


/** Adds the page's own derived fields (prefixed "_") to a record from the listing. */
export function prepareRecord(record) {
  record._tags = visibleTags(record.tags);
  record._hay = undefined;
  return record;
}

/** The folded text that search looks in, made at the first search that needs it. */
function haystack(record) {
  record._hay ??= foldForSearch(`${record.filename ?? ''}\n${record.file_path ?? ''}\n${record._tags.join('\n')}`);
  return record._hay;
}

/** Call after a record's tags changed. */
export function refreshRecordTags(record) {
  return prepareRecord(record);
}

const collator = new Intl.Collator('ja', { numeric: true, sensitivity: 'base' });

/** Gives every record a rank by file name, so that sorting by name compares integers. */
export function rankByName(records) {
  const order = records.slice().sort(nameComparator('asc'));
  order.forEach((record, index) => { record._nameRank = index; });
}

function comparator(key, dir) {
  const sign = dir === 'asc' ? 1 : -1;
  if (key === 'name') return (a, b) => sign * (a._nameRank - b._nameRank);
  const field = SORT_KEYS[key]?.field ?? 'added_at';
  const value = SORT_KEYS[key]?.value ?? ((r) => r[field] ?? '');
  return (a, b) => {
    const x = value(a);
    const y = value(b);
    if (x < y) return -sign;
    if (x > y) return sign;
    return a.id - b.id;
  };
}

/** The name order: rankByName ranks by it, and firstInView uses it for a few records without ranks. */
function nameComparator(dir) {
  const sign = dir === 'asc' ? 1 : -1;
  return (a, b) => sign * (collator.compare(a.filename ?? '', b.filename ?? '') || a.id - b.id);
}

/**
 * The first `count` records of the view of prepared `records` (filter, then sort), found
 * without sorting them all: a new listing's first screen is drawn before its full sort.
 */
export function firstInView(records, options, count) {
  const compare = options.sortKey === 'name' ? nameComparator(options.sortDir) : comparator(options.sortKey, options.sortDir);
  const top = [];
  for (const record of filterRecords(records, options)) {
    if (top.length === count && compare(record, top[count - 1]) >= 0) continue;
    let lo = 0;
    let hi = top.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (compare(top[mid], record) <= 0) lo = mid + 1; else hi = mid;
    }
    top.splice(lo, 0, record);
    if (top.length > count) top.pop();
  }
  return top;
}

/**
 * Folds the search text of `records` ahead of the first search, a slice at a time in idle
 * moments, so that the first key typed does not pay for 100,000 records at once.
 */
export function foldAhead(records) {
  let at = 0;
  const step = (deadline) => {
    while (at < records.length && (deadline?.timeRemaining?.() ?? 1) > 1) {
      const end = Math.min(records.length, at + 2000);
      for (; at < end; at += 1) haystack(records[at]);
    }
    if (at < records.length) schedule(step);
  };
  const schedule = (fn) => (window.requestIdleCallback ? requestIdleCallback(fn, { timeout: 2000 }) : setTimeout(fn, 16));
  schedule(step);
}

/** The records in sort order, kept for as long as neither the records nor the sort change. */
export function sortedRecords(records, options, held) {
  if (held && held.records === records && held.key === options.sortKey && held.dir === options.sortDir) return held;
  if (options.sortKey === 'name' && records.length > 0 && records[0]._nameRank === undefined) rankByName(records);
  const sorted = records.slice().sort(comparator(options.sortKey, options.sortDir));
  return { records, key: options.sortKey, dir: options.sortDir, sorted };
}

const RESORT_LIMIT = 64;         // more changed records than this: the whole list is sorted again

/**
 * The sorted records after `changed` (records of the same list) had the sorted field changed
 * in place: they are taken out and put back where they now belong, which gives the order a
 * whole sort would give (the order is total: ties go by id). Null when the whole list is to
 * be sorted again (many changed, or nothing held).
 */
export function resortChanged(held, changed) {
  if (!held || held.key === 'name' || changed.length > RESORT_LIMIT) return null;
  const moved = new Set(changed);
  const sorted = held.sorted.filter((record) => !moved.has(record));
  const compare = comparator(held.key, held.dir);
  for (const record of moved) {
    let lo = 0;
    let hi = sorted.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (compare(sorted[mid], record) <= 0) lo = mid + 1; else hi = mid;
    }
    sorted.splice(lo, 0, record);
  }
  return { ...held, sorted };
}

/**
 * The records to show, in order: the sorted records (`order`, from sortedRecords) filtered,
 * which keeps their order.
 * options: { query, tag (path or null), untaggedOnly, minStars, thumbs: 'all'|'with'|'without', sortKey, sortDir }
 */
export function filterSorted(order, options) {
  return filterRecords(order.sorted, options);
}

function filterRecords(records, options) {
  const terms = foldForSearch(options.query || '').split(/\s+/).filter(Boolean);
  const { tag, untaggedOnly, minStars, thumbs } = options;
  const find = findActive(options.find) ? options.find : null;
  const out = records.filter((r) => {
    if (find && !matchesFind(r, find)) return false;
    if (minStars > 0 && !((r.star_count ?? 0) >= minStars)) return false;
    if (untaggedOnly && r._tags.length > 0) return false;
    if (thumbs === 'with' && !r.has_thumbnail) return false;
    if (thumbs === 'without' && r.has_thumbnail) return false;
    if (tag != null && !matchesTagPath(r._tags, tag)) return false;
    if (terms.length > 0) {
      const hay = haystack(r);
      for (const term of terms) if (!hay.includes(term)) return false;
    }
    return true;
  });
  return out;
}
