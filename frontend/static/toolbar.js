// The controls around the results: search, sort, view, filters, card size, breadcrumbs and
// count, the library / hidden-list switch, and the side panel's width.
import { el } from './dom.js';
import { trackDrag } from './drag.js';
import { formatCount } from './format.js';
import { showHiddenList } from './listing.js';
import { setDisplay, setViewOptions, state, subscribe } from './state.js';
import { toggleSidebar } from './sidebar_toggle.js';
import { filterByTag } from './tag_tree.js';

const $ = (id) => document.getElementById(id);

function renderControls() {
  $('sort-key').value = state.sortKey;
  const dir = $('sort-dir');
  const label = state.sortDir === 'asc' ? '昇順' : '降順';
  dir.setAttribute('aria-label', `${label}（押すと切り替え）`);
  dir.title = label;
  dir.firstElementChild.textContent = state.sortDir === 'asc' ? '↑' : '↓';
  for (const button of document.querySelectorAll('[data-action="view-grid"], [data-action="view-list"]')) {
    button.setAttribute('aria-pressed', String(button.dataset.action === `view-${state.view}`));
  }
  $('filter-stars').value = String(state.minStars);
  $('filter-thumbs').value = state.thumbs;
  $('filter-untagged').checked = state.untaggedOnly;
  $('card-size').value = String(state.cardSize);
  $('card-size-field').hidden = state.view !== 'grid';
  document.documentElement.style.setProperty('--sidebar-w', `${state.sidebarWidth}px`);
  $('sidebar-splitter').setAttribute('aria-valuenow', String(state.sidebarWidth));
}

function renderMode() {
  document.querySelector('[data-action="show-library"]').setAttribute('aria-pressed', String(!state.showIgnored));
  document.querySelector('[data-action="show-hidden"]').setAttribute('aria-pressed', String(state.showIgnored));
  document.body.classList.toggle('hidden-list', state.showIgnored);
}

function renderBreadcrumbs() {
  const crumbs = [];
  const root = state.showIgnored ? '非表示リスト' : state.resumeShelf ? '続きを見る' : 'すべての動画';
  const atRoot = state.tag == null && !state.untaggedOnly;
  crumbs.push(atRoot
    ? el('span', { class: 'crumb current', 'aria-current': 'page' }, root)
    : el('button', { type: 'button', class: 'crumb', dataset: { action: 'crumb', path: '' } }, root));
  if (state.untaggedOnly) crumbs.push(el('span', { class: 'crumb-sep', 'aria-hidden': 'true' }, '›'), el('span', { class: 'crumb current', 'aria-current': 'page' }, 'タグなし'));
  if (state.tag != null) {
    const parts = state.tag.split('/');
    parts.forEach((part, i) => {
      const path = parts.slice(0, i + 1).join('/');
      crumbs.push(el('span', { class: 'crumb-sep', 'aria-hidden': 'true' }, '›'));
      crumbs.push(i === parts.length - 1
        ? el('span', { class: 'crumb current', 'aria-current': 'page' }, part)
        : el('button', { type: 'button', class: 'crumb', dataset: { action: 'crumb', path } }, part));
    });
  }
  $('breadcrumbs').replaceChildren(...crumbs);
  const total = state.records.length;
  const shown = state.visible.length;
  $('result-count').textContent = !state.loaded || state.partial ? '' : shown === total ? `${formatCount(total)} 件` : `${formatCount(shown)} / ${formatCount(total)} 件`;
}

function wireSidebarSplitter() {
  const splitter = $('sidebar-splitter');
  const apply = (width) => document.documentElement.style.setProperty('--sidebar-w', `${width}px`);
  splitter.addEventListener('pointerdown', (event) => {
    const startX = event.clientX;
    const start = state.sidebarWidth;
    let width = start;     // the state takes the width when the drag ends, and is saved then
    trackDrag(splitter, event, {
      move: (e) => { width = Math.round(Math.max(180, Math.min(560, start + e.clientX - startX))); apply(width); splitter.setAttribute('aria-valuenow', String(width)); },
      end: () => setDisplay({ sidebarWidth: width }),
    });
  });
  // ←/→ step the width, Home and End go to the narrowest and the widest.
  splitter.addEventListener('keydown', (event) => {
    const next = { ArrowRight: state.sidebarWidth + 20, ArrowLeft: state.sidebarWidth - 20, Home: 180, End: 560 }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    setDisplay({ sidebarWidth: Math.max(180, Math.min(560, next)) });
  });
}

/** Buttons that live in several places (results states, header): one handler for all. */
function onGlobalClick(event, handlers) {
  const button = event.target.closest('button[data-action]');
  if (!button || button.closest('dialog, #task-dock, .menu-root, #results, #tag-tree, #selection-bar')) return;
  handlers[button.dataset.action]?.(button);
}

export function initToolbar(handlers) {
  const search = $('search');
  let searchTimer = 0;
  search.addEventListener('input', () => {
    // One filtering a frame, however fast the keys come.
    cancelAnimationFrame(searchTimer);
    searchTimer = requestAnimationFrame(() => setViewOptions({ query: search.value }));
  });
  $('sort-key').addEventListener('change', (e) => setViewOptions({ sortKey: e.target.value }));
  $('filter-stars').addEventListener('change', (e) => setViewOptions({ minStars: Number(e.target.value) }));
  $('filter-thumbs').addEventListener('change', (e) => setViewOptions({ thumbs: e.target.value }));
  $('filter-untagged').addEventListener('change', (e) => setViewOptions({ untaggedOnly: e.target.checked, tag: e.target.checked ? null : state.tag }));
  $('card-size').addEventListener('input', (e) => setDisplay({ cardSize: Number(e.target.value) }));
  $('breadcrumbs').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action="crumb"]');
    if (!button) return;
    if (button.dataset.path === '') setViewOptions({ tag: null, untaggedOnly: false });
    else filterByTag(button.dataset.path);
  });
  const all = {
    'toggle-sort-dir': () => setViewOptions({ sortDir: state.sortDir === 'asc' ? 'desc' : 'asc' }),
    'view-grid': () => setDisplay({ view: 'grid' }),
    'view-list': () => setDisplay({ view: 'list' }),
    'show-library': () => showHiddenList(false),
    'show-hidden': () => showHiddenList(true),
    'toggle-sidebar': () => toggleSidebar(),
    ...handlers,
  };
  document.addEventListener('click', (event) => onGlobalClick(event, all));
  wireSidebarSplitter();
  subscribe('prefs', renderControls);
  subscribe('view', renderBreadcrumbs);
  subscribe('mode', renderMode);
  subscribe('records', renderMode);
  renderControls();
  renderMode();
  renderBreadcrumbs();
}
