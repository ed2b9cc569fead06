// Finding by more than words: several tags (all of, any of, none of), ranges of length, size,
// date added and stars, a folder, the picture's resolution class and orientation, and the
// watched state (未視聴 / 途中 / 視聴済み); searches
// saved by name in the page's preferences, one click away under the toolbar. The filter itself
// is plain data (`state.find`, find_filter.js). A range whose lower end is above its upper end
// is kept as typed but marked, and the filter leaves it out.
import { fieldMessage, openDialog } from './dialogs.js';
import { el } from './dom.js';
import { emptyFind, findActive, folderOf, rangeInverted } from './find_filter.js';
import { ORIENTATIONS, RESOLUTION_CLASSES } from './media_info.js';
import { setDisplay, setViewOptions, state, subscribe } from './state.js';
import { WATCH_STATES } from './watch_state.js';

const numberOrNull = (text) => { const t = String(text ?? '').trim(); if (t === '') return null; const n = Number(t); return Number.isFinite(n) && n >= 0 ? n : null; };
const tagList = (text) => [...new Set(String(text ?? '').split(/[,、\s]+/).map((t) => t.trim()).filter(Boolean))];

/** A filter read from stored preferences; only sound values are taken. */
export function readFind(saved) {
  const out = emptyFind();
  if (!saved || typeof saved !== 'object') return out;
  for (const key of ['all', 'any', 'not']) if (Array.isArray(saved[key])) out[key] = saved[key].filter((t) => typeof t === 'string' && t !== '');
  for (const key of ['minutes', 'gigabytes', 'stars']) {
    if (Array.isArray(saved[key])) out[key] = [0, 1].map((i) => (typeof saved[key][i] === 'number' && saved[key][i] >= 0 ? saved[key][i] : null));
  }
  if (Array.isArray(saved.added)) out.added = [0, 1].map((i) => (/^\d{4}-\d{2}-\d{2}$/.test(saved.added[i] ?? '') ? saved.added[i] : ''));
  if (typeof saved.folder === 'string') out.folder = saved.folder;
  const known = (list, allowed) => (Array.isArray(list) ? [...new Set(list.filter((v) => allowed.includes(v)))] : []);
  out.resolutions = known(saved.resolutions, RESOLUTION_CLASSES);
  out.orientations = known(saved.orientations, ORIENTATIONS.map(([value]) => value));
  // A filter of an earlier version has no watched state: it stays absent (any state).
  if (WATCH_STATES.some(([value]) => value === saved.watched)) out.watched = saved.watched;
  return out;
}

/** The folders of the catalogue and every folder above each (as far as the paths go), sorted. */
export function catalogueFolders(records) {
  const folders = new Set();
  for (const record of records) {
    let dir = folderOf(record.file_path);
    while (dir && !folders.has(dir)) {
      folders.add(dir);
      const cut = Math.max(dir.lastIndexOf('/'), dir.lastIndexOf('\\'));
      if (cut <= 0 || /^[A-Za-z]:$/.test(dir.slice(0, cut))) break;
      dir = dir.slice(0, cut);
    }
  }
  return [...folders].sort();
}

const has = (value) => value !== null && value !== undefined && value !== '';

/** A range's two fields; a lower end above the upper end is marked at once, as the filter leaves such a range out. */
function rangeRow(label, id, [lo, hi], unit, type = 'number') {
  const attrs = type === 'number' ? { type, min: '0', step: 'any', inputmode: 'decimal' } : { type };
  const read = type === 'number' ? numberOrNull : (text) => text;
  const field = (end, value, word) => el('input', { ...attrs, id: `${id}-${end}`, value: has(value) ? String(value) : '', 'aria-label': `${label}（${word}）`, 'aria-describedby': `${id}-error` });
  const low = field('lo', lo, '下限');
  const high = field('hi', hi, '上限');
  const error = el('p', { class: 'field-error', id: `${id}-error`, hidden: true });
  const check = () => {
    const inverted = rangeInverted([read(low.value), read(high.value)]);
    for (const input of [low, high]) input.setAttribute('aria-invalid', String(inverted));
    fieldMessage(error, inverted ? '下限が上限より大きいため、この条件は使われません。' : '');
  };
  low.addEventListener('input', check);
  high.addEventListener('input', check);
  check();
  return el('div', { class: 'find-row' },
    el('label', { class: 'field-label', for: `${id}-lo` }, label),
    low, el('span', { 'aria-hidden': 'true' }, '〜'), high,
    el('span', { class: 'find-unit' }, unit), error);
}

/** A row of check boxes, one per [value, label]; the checked values are the choice (none: no filter). */
function choiceRow(label, id, options, chosen) {
  return el('div', { class: 'find-row find-row-wide' },
    el('span', { class: 'field-label', id: `${id}-label` }, label),
    el('div', { class: 'find-choices', id, role: 'group', 'aria-labelledby': `${id}-label` },
      options.map(([value, text]) => el('label', { class: 'find-choice' },
        el('input', { type: 'checkbox', value, checked: chosen.includes(value) }), text))));
}

/** One choice of several, or none: [value, label] pairs after an "any" choice of value ''. */
function radioRow(label, id, options, chosen) {
  return el('div', { class: 'find-row find-row-wide' },
    el('span', { class: 'field-label', id: `${id}-label` }, label),
    el('div', { class: 'find-radios', id, role: 'radiogroup', 'aria-labelledby': `${id}-label` },
      [['', 'すべて'], ...options].map(([value, text]) => el('label', { class: 'find-choice' },
        el('input', { type: 'radio', name: id, value, checked: (chosen ?? '') === value }), text))));
}

/** The dialog of the detailed filter; "保存" also keeps it under a name. */
export async function openFind() {
  const find = state.find ?? emptyFind();
  const folders = catalogueFolders(state.records);
  const folderList = el('datalist', { id: 'find-folder-list' }, folders.map((f) => el('option', { value: f })));
  const text = (id, label, value, hint) => el('div', { class: 'find-row find-row-wide' },
    el('label', { class: 'field-label', for: id }, label),
    el('input', { type: 'text', id, value, autocomplete: 'off', placeholder: hint }));
  const name = el('input', { type: 'text', id: 'find-name', placeholder: '名前を付けて保存（任意）', autocomplete: 'off' });
  const body = [
    text('find-all', 'すべて含むタグ', find.all.join(', '), '例: 人物/山田, お気に入り'),
    text('find-any', 'いずれかを含むタグ', find.any.join(', '), ''),
    text('find-not', '含まないタグ', find.not.join(', '), ''),
    rangeRow('長さ', 'find-minutes', find.minutes, '分'),
    rangeRow('サイズ', 'find-gigabytes', find.gigabytes, 'GB'),
    rangeRow('追加日', 'find-added', find.added, '', 'date'),
    rangeRow('評価', 'find-stars', find.stars, '★'),
    el('div', { class: 'find-row find-row-wide' },
      el('label', { class: 'field-label', for: 'find-folder' }, 'フォルダ（その下も含む）'),
      el('input', { type: 'text', id: 'find-folder', value: find.folder, list: 'find-folder-list', autocomplete: 'off' }), folderList),
    choiceRow('解像度', 'find-resolutions', RESOLUTION_CLASSES.map((c) => [c, c]), find.resolutions ?? []),
    choiceRow('向き', 'find-orientations', ORIENTATIONS, find.orientations ?? []),
    radioRow('視聴', 'find-watched', WATCH_STATES, find.watched),
    el('p', { class: 'find-note' }, '解像度と向きで絞り込むと、ファイルの情報が分からない動画は含まれません。'),
    el('div', { class: 'find-row find-row-wide' }, el('label', { class: 'field-label', for: 'find-name' }, '保存'), name),
  ];
  const read = (dialog) => {
    const v = (id) => dialog.querySelector(`#${id}`).value;
    const checked = (id) => [...dialog.querySelectorAll(`#${id} input:checked`)].map((box) => box.value);
    return {
      all: tagList(v('find-all')), any: tagList(v('find-any')), not: tagList(v('find-not')),
      minutes: [numberOrNull(v('find-minutes-lo')), numberOrNull(v('find-minutes-hi'))],
      gigabytes: [numberOrNull(v('find-gigabytes-lo')), numberOrNull(v('find-gigabytes-hi'))],
      added: [v('find-added-lo'), v('find-added-hi')],
      stars: [numberOrNull(v('find-stars-lo')), numberOrNull(v('find-stars-hi'))],
      folder: v('find-folder').trim().replace(/[\\/]+$/, ''),
      resolutions: checked('find-resolutions'),
      orientations: checked('find-orientations'),
      ...(checked('find-watched')[0] ? { watched: checked('find-watched')[0] } : {}),
    };
  };
  await openDialog({
    title: '詳しい絞り込み',
    className: 'modal-find',
    body,
    actions: [{ label: '解除', value: 'clear' }, { label: 'キャンセル', value: 'cancel' }, { label: '絞り込む', value: 'apply', kind: 'primary' }],
    onAction: (value, dialog) => {
      if (value === 'clear') setViewOptions({ find: emptyFind() });
      if (value !== 'apply') return true;
      const next = read(dialog);
      setViewOptions({ find: next });
      const title = name.value.trim();
      if (title) saveSearch(title);
      return true;
    },
  });
}

/** Keeps the search in view (words and filter) under a name; the same name is replaced. */
export function saveSearch(title) {
  const entry = { name: title, query: state.query, find: state.find ?? emptyFind() };
  setDisplay({ savedSearches: [...state.savedSearches.filter((s) => s.name !== title), entry].slice(-30) });
}

function applySaved(entry) {
  document.getElementById('search').value = entry.query ?? '';
  setViewOptions({ query: entry.query ?? '', find: readFind(entry.find) });
}

function renderSaved() {
  const bar = document.getElementById('saved-searches');
  const items = state.savedSearches.map((entry) => el('span', { class: 'saved-search' },
    el('button', { type: 'button', class: 'saved-search-apply', dataset: { action: 'saved-search' }, title: entry.query ? `「${entry.query}」と保存した条件` : '保存した条件', onclick: () => applySaved(entry) }, entry.name),
    el('button', { type: 'button', class: 'saved-search-remove', 'aria-label': `「${entry.name}」を削除`, onclick: () => setDisplay({ savedSearches: state.savedSearches.filter((s) => s !== entry) }) }, '×')));
  const active = findActive(state.find);
  const button = document.querySelector('[data-action="open-find"]');
  button.classList.toggle('active', active);
  button.textContent = active ? '詳しい絞り込み（適用中）' : '詳しい絞り込み';
  bar.hidden = items.length === 0;
  bar.replaceChildren(...(items.length ? [el('span', { class: 'saved-label' }, '保存した検索'), ...items] : []));
}

export function initFind() {
  document.querySelector('[data-action="open-find"]').addEventListener('click', openFind);
  subscribe('prefs', renderSaved);
  subscribe('options', renderSaved);
  renderSaved();
}

