// The results area: the grid or the list, clicks on videos, and the states that stand in
// for results (loading, empty catalogue, empty hidden list, nothing found).
import { el } from './dom.js';
import { createGrid } from './grid.js';
import { initListHead, renderListHead } from './list_head.js';
import { createListView } from './list_view.js';
import { runAction } from './selection_bar.js';
import { clearSelection, clickVideo } from './selection.js';
import { setViewOptions, state, subscribe } from './state.js';
import { starsOfClick } from './stars.js';

let view = null;
let viewKind = null;
const scroller = () => document.getElementById('results');

/** The grid or list now shown; keyboard moves ask it for columns and page size. */
export function currentView() {
  return view;
}

function videoIdOf(target) {
  const item = target.closest?.('.card, .card-buttons, .list-row');
  return item ? Number(item.dataset.id) : null;
}

function renderState() {
  const box = document.getElementById('results-state');
  let content = null;
  if (!state.loaded) {
    content = [el('div', { class: 'spinner', 'aria-hidden': 'true' }), el('p', { class: 'state-title' }, '読み込み中…')];
  } else if (state.records.length === 0 && state.showIgnored) {
    content = [el('p', { class: 'state-title' }, '非表示の動画はありません'),
      el('p', { class: 'state-text' }, 'ライブラリで「非表示にする」を選ぶと、その動画はここに移ります。'),
      el('div', { class: 'state-actions' }, el('button', { type: 'button', class: 'button-primary', dataset: { action: 'show-library' } }, 'ライブラリに戻る'))];
  } else if (state.records.length === 0) {
    content = [el('p', { class: 'state-title' }, 'まだ動画が登録されていません'),
      el('p', { class: 'state-text' }, '動画のあるフォルダを選ぶと、その中の動画を登録します。'),
      el('div', { class: 'state-actions' },
        el('button', { type: 'button', dataset: { action: 'open-settings' } }, '設定を開く'),
        el('button', { type: 'button', class: 'button-primary', dataset: { action: 'first-scan' } }, 'フォルダを選んでスキャン'))];
  } else if (state.visible.length === 0) {
    content = [el('p', { class: 'state-title' }, '条件に一致する動画はありません'),
      el('p', { class: 'state-text' }, '検索語や絞り込みを変えてみてください。'),
      el('div', { class: 'state-actions' }, el('button', { type: 'button', class: 'button-primary', dataset: { action: 'clear-filters' } }, '絞り込みを解除'))];
  }
  box.hidden = content == null;
  box.dataset.state = !state.loaded ? 'loading' : state.records.length === 0 ? (state.showIgnored ? 'empty-hidden' : 'empty') : state.visible.length === 0 ? 'no-match' : '';
  if (content) box.replaceChildren(...content);
}

function ensureView() {
  if (viewKind === state.view) return;
  view?.destroy();
  viewKind = state.view;
  view = state.view === 'list' ? createListView(scroller()) : createGrid(scroller());
  document.getElementById('list-head').hidden = state.view !== 'list';
}

function redraw() {
  ensureView();
  view.reset();
  if (state.view === 'list') renderListHead(document.getElementById('list-head'));
  renderState();
  markActive();
}

/** Points aria-activedescendant at the focused video's row while that row is drawn, else nowhere. */
function markActive() {
  const box = scroller();
  const id = state.focusId != null ? `video-${state.focusId}` : null;
  const row = id ? document.getElementById(id) : null;
  if (row && !row.closest('[hidden]')) {
    if (box.getAttribute('aria-activedescendant') !== id) box.setAttribute('aria-activedescendant', id);
  } else if (box.hasAttribute('aria-activedescendant')) box.removeAttribute('aria-activedescendant');
}

/** Scrolls so that the focused video is in view. */
export function revealFocus() {
  if (state.focusId == null || !view) return;
  const index = state.visible.findIndex((r) => r.id === state.focusId);
  if (index >= 0) view.reveal(index);
}

export function clearFilters() {
  const search = document.getElementById('search');
  search.value = '';
  setViewOptions({ query: '', tag: null, untaggedOnly: false, minStars: 0, thumbs: 'all', find: null });
}

export function initResults() {
  const box = scroller();
  box.addEventListener('mousedown', (event) => {
    if (event.shiftKey && videoIdOf(event.target) != null) event.preventDefault();
    if (!event.target.closest('button')) box.focus({ preventScroll: true });
  });
  box.addEventListener('click', (event) => {
    const id = videoIdOf(event.target);
    if (id == null) { if (event.target === box || event.target.classList.contains('virtual-sizer')) clearSelection(); return; }
    const button = event.target.closest('button[data-action]');
    if (button) {
      runAction(button.dataset.action, [id]);
      return;
    }
    const stars = starsOfClick(event.target);
    if (stars != null) {
      // The selection when the clicked video is part of it, else the clicked video alone.
      runAction(`stars-${stars}`, state.selection.has(id) ? [...state.selection] : [id]);
      return;
    }
    clickVideo(id, { range: event.shiftKey, toggle: event.ctrlKey || event.metaKey });
  });
  box.addEventListener('dblclick', (event) => {
    const id = videoIdOf(event.target);
    if (id != null && !event.target.closest('button')) runAction('play', [id]);
  });
  initListHead();
  box.addEventListener('rowsdrawn', markActive);
  new ResizeObserver(() => { if (view) { view.reset(); } }).observe(box);

  subscribe('view', redraw);
  subscribe('options', () => { box.scrollTop = 0; revealFocus(); });
  subscribe('records', renderState);
  subscribe('selection', () => view?.refresh());
  subscribe('focus', () => { view?.refresh(); markActive(); });
  subscribe('thumbs', () => view?.refresh());
  subscribe('media', () => view?.refresh());
  subscribe('prefs', () => {
    if (viewKind !== state.view) redraw();
    else if (state.view === 'grid') view.reset();
    else renderListHead(document.getElementById('list-head'));
  });
  redraw();
}
