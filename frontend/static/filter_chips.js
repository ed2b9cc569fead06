// Every condition that narrows the view, shown as a chip beside the breadcrumbs: the tree's
// tag, untagged, the stars, the thumbnails condition, the search words and each item of the
// detailed filter. A chip's × takes away that condition alone; "すべて解除" takes all of them.
// A range of the detailed filter that cannot apply (its lower end above its upper end) has a
// chip marked as not in use, so that a kept filter never narrows the view unseen.
import { el } from './dom.js';
import { emptyFind, rangeApplies, rangeInverted } from './find_filter.js';
import { ORIENTATIONS } from './media_info.js';
import { setViewOptions, state, subscribe } from './state.js';

const THUMBS = { with: 'サムネイルあり', without: 'サムネイルなし', unreadable: '読めない動画' };
const WATCHED = { unwatched: '未視聴', partial: '途中', watched: '視聴済み' };
const ORIENTATION_LABELS = new Map(ORIENTATIONS);

const has = (value) => value !== null && value !== undefined && value !== '';

/** "10〜60 分", "10 分 以上", "60 分 以下": mark(v) writes one end ("★2", "2024-01-01"), unit follows. */
function rangeText([lo, hi], { mark = (v) => String(v), unit = '', from = '以上', to = '以下' }) {
  if (has(lo) && has(hi)) return `${mark(lo)}〜${mark(hi)}${unit}`;
  return has(lo) ? `${mark(lo)}${unit} ${from}` : `${mark(hi)}${unit} ${to}`;
}

const RANGES = [
  ['minutes', '長さ', { unit: ' 分' }],
  ['gigabytes', 'サイズ', { unit: ' GB' }],
  ['added', '追加日', { from: '以降', to: '以前' }],
  ['stars', '評価', { mark: (v) => `★${v}` }],
];

/** The detailed filter with one field changed. */
const findWith = (find, field, value) => ({ ...find, [field]: value });

/** The detailed filter's conditions: [{ id, label, invalid?, without: () => find }]. */
function findConditions(find) {
  const out = [];
  const tagLists = [['all', '含む'], ['any', 'いずれか'], ['not', '除く']];
  for (const [field, word] of tagLists) {
    for (const tag of find[field] ?? []) {
      out.push({ id: `find-${field}:${tag}`, label: `${word}: ${tag}`, without: () => findWith(find, field, find[field].filter((t) => t !== tag)) });
    }
  }
  for (const [field, word, text] of RANGES) {
    const range = find[field] ?? [null, null];
    const inverted = rangeInverted(range);
    if (!inverted && !rangeApplies(range)) continue;
    out.push({
      id: `find-${field}`,
      label: `${word}: ${rangeText(range, text)}${inverted ? '（無効）' : ''}`,
      title: inverted ? `${word}: 下限が上限より大きいため、この条件は使われていません` : null,
      invalid: inverted,
      without: () => findWith(find, field, emptyFind()[field]),
    });
  }
  if (has(find.folder)) {
    // The folder's own name; its whole path in the tooltip.
    const name = find.folder.split(/[\\/]/).filter(Boolean).at(-1) ?? find.folder;
    out.push({ id: 'find-folder', label: `フォルダ: ${name}`, title: `フォルダ: ${find.folder}`, without: () => findWith(find, 'folder', '') });
  }
  for (const value of find.resolutions ?? []) {
    out.push({ id: `find-resolution:${value}`, label: `解像度: ${value}`, without: () => findWith(find, 'resolutions', find.resolutions.filter((v) => v !== value)) });
  }
  for (const value of find.orientations ?? []) {
    out.push({ id: `find-orientation:${value}`, label: `向き: ${ORIENTATION_LABELS.get(value) ?? value}`, without: () => findWith(find, 'orientations', find.orientations.filter((v) => v !== value)) });
  }
  // The watched state: one value, or a list of them.
  const watched = find.watched;
  const watchedList = Array.isArray(watched) ? watched : has(watched) ? [watched] : [];
  for (const value of watchedList) {
    const rest = Array.isArray(watched) ? watched.filter((v) => v !== value) : (emptyFind().watched ?? null);
    out.push({ id: `find-watched:${value}`, label: WATCHED[value] ?? String(value), without: () => findWith(find, 'watched', rest) });
  }
  return out;
}

/**
 * The active conditions of a view state, in the order shown: [{ id, label, title, invalid, changes }],
 * where `changes` (for setViewOptions) takes that condition away.
 */
export function activeConditions(view) {
  const out = [];
  if (view.tag != null) out.push({ id: 'tag', label: `タグ: ${view.tag}`, changes: { tag: null } });
  if (view.untaggedOnly) out.push({ id: 'untagged', label: 'タグなし', changes: { untaggedOnly: false } });
  if (view.minStars > 0) out.push({ id: 'stars', label: view.minStars >= 5 ? '★5' : `★${view.minStars} 以上`, changes: { minStars: 0 } });
  if (THUMBS[view.thumbs]) out.push({ id: 'thumbs', label: THUMBS[view.thumbs], changes: { thumbs: 'all' } });
  const query = String(view.query ?? '').trim();
  if (query) out.push({ id: 'query', label: `検索: ${query}`, changes: { query: '' } });
  if (view.find) {
    for (const c of findConditions(view.find)) out.push({ id: c.id, label: c.label, title: c.title, invalid: Boolean(c.invalid), changes: { find: c.without() } });
  }
  return out.map((c) => ({ ...c, invalid: Boolean(c.invalid), title: c.title ?? c.label }));
}

let shown = [];

function render() {
  const box = document.getElementById('filter-chips');
  shown = activeConditions(state);
  const chips = shown.map((c, i) => el('span', { class: c.invalid ? 'filter-chip invalid' : 'filter-chip', title: c.title },
    el('span', { class: 'filter-chip-text' }, c.label),
    el('button', { type: 'button', class: 'filter-chip-remove', dataset: { action: 'remove-condition', index: String(i) }, 'aria-label': `条件「${c.label}」を解除`, title: '解除' }, '×')));
  if (chips.length > 0) chips.push(el('button', { type: 'button', class: 'filter-chips-clear', dataset: { action: 'clear-filters' } }, 'すべて解除'));
  box.hidden = chips.length === 0;
  box.replaceChildren(...chips);
}

/** Takes away the condition of the chip at `index`, and keeps the keyboard focus in the chips. */
function removeCondition(index) {
  const condition = shown[index];
  if (!condition) return;
  if ('query' in condition.changes) document.getElementById('search').value = '';
  setViewOptions(condition.changes);
  const buttons = document.querySelectorAll('#filter-chips button');
  (buttons[Math.min(index, buttons.length - 2)] ?? document.getElementById('results'))?.focus();
}

export function initFilterChips() {
  const box = document.getElementById('filter-chips');
  box.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action="remove-condition"]');
    if (button) removeCondition(Number(button.dataset.index));
  });
  subscribe('options', render);
  subscribe('mode', render);
  subscribe('records', render);      // a tag filter whose tag went away is dropped with the tree
  render();
}
