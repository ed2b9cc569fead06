// The list's header: a sort button per sortable column, an edge on the right of each column
// but the name that resizes it (dragged, or ←/→ while focused), and the columns' menu (the ⋯
// button at the header's end, or a right-click on the header) that shows and hides columns and
// names those that gave way for lack of room. The rows follow through one CSS grid template
// and one style sheet of hidden cells, so that no row is touched when the columns change.
import { el, remPx } from './dom.js';
import { trackDrag } from './drag.js';
import { BASE_REM, columnWidth, fitColumns, LIST_COLUMNS, WIDTH_MAX, WIDTH_MIN, withColumn } from './list_columns.js';
import { setDisplay, setViewOptions, state } from './state.js';

const KEY_STEP = 10;
let fitted = { shown: LIST_COLUMNS, squeezed: [], template: '' };
let hiddenSheet = null;
let menuOpen = false;
let tools = null;

const $ = (id) => document.getElementById(id);
const scale = () => remPx() / BASE_REM;

/** Lays the columns out for the list's present width; returns the fit (shown, squeezed). */
export function layoutColumns(settings = state.listColumns) {
  const scroller = $('results');
  const room = Math.max(0, scroller.clientWidth - 32);
  fitted = fitColumns(settings, room, scale());
  $('results-wrap').style.setProperty('--list-cols', fitted.template);
  const shown = new Set(fitted.shown.map((c) => c.key));
  const css = LIST_COLUMNS.filter((c) => !shown.has(c.key)).map((c) => `.cell-${c.key}, .head-${c.key}`).join(', ');
  hiddenSheet ??= document.head.appendChild(el('style', { id: 'list-hidden-columns' }));
  const text = css ? `${css} { display: none; }` : '';
  if (hiddenSheet.textContent !== text) hiddenSheet.textContent = text;
  renderTools();
  return fitted;
}

function edge(column) {
  const width = columnWidth(column.key, state.listColumns);
  return el('div', {
    class: 'col-edge', role: 'separator', tabindex: '0', 'aria-orientation': 'vertical',
    'aria-label': `「${column.label}」の列幅`, 'aria-valuenow': String(width),
    'aria-valuemin': String(WIDTH_MIN), 'aria-valuemax': String(WIDTH_MAX), dataset: { column: column.key },
  });
}

/** The header row: sort buttons (aria-sort on the active column) and the resize edges. */
export function renderListHead(head) {
  // The ⋯ button and its menu move into the new header: what had the focus there keeps it.
  const held = tools?.contains(document.activeElement) ? document.activeElement : null;
  const cells = LIST_COLUMNS.map((column) => {
    const cell = el('div', { class: `head-cell head-${column.key} ${column.cls ?? ''}`, role: 'columnheader' });
    if (!column.sort) cell.append(el('span', { class: 'head-label', title: column.label }, column.label));
    else {
      const active = state.sortKey === column.sort;
      if (active) cell.setAttribute('aria-sort', state.sortDir === 'asc' ? 'ascending' : 'descending');
      cell.append(el('button', {
        type: 'button',
        class: active ? 'sort-button active' : 'sort-button',
        dataset: { action: 'sort-column', sort: column.sort },
        title: `${column.label}で並べ替え`,
      }, column.label, active ? el('span', { class: 'sort-mark', 'aria-hidden': 'true' }, state.sortDir === 'asc' ? '▲' : '▼') : null));
    }
    if (column.key !== 'name') cell.append(edge(column));
    else if (tools) cell.append(tools);     // the ⋯ button at the end of the name's header, which always has room
    return cell;
  });
  head.replaceChildren(el('div', { class: 'list-head-row', role: 'row' }, cells));
  layoutColumns();
  if (held) (held.isConnected ? held : tools.querySelector(`[data-column="${held.dataset.column}"]`))?.focus();
}

/** A click on a column header: the same column flips the direction, another one sorts by it. */
export function sortByColumn(key) {
  if (state.sortKey === key) setViewOptions({ sortDir: state.sortDir === 'asc' ? 'desc' : 'asc' });
  else setViewOptions({ sortKey: key });
}

const clampWidth = (w) => Math.round(Math.max(WIDTH_MIN, Math.min(WIDTH_MAX, w)));

function setWidth(key, width) {
  setDisplay({ listColumns: withColumn(state.listColumns, key, { width: clampWidth(width) }) });
}

function onEdgeDown(event) {
  const handle = event.target.closest('.col-edge');
  if (!handle || event.button !== 0) return;
  event.preventDefault();
  const key = handle.dataset.column;
  const startX = event.clientX;
  const start = columnWidth(key, state.listColumns);
  let width = start;
  handle.classList.add('dragging');
  trackDrag(handle, event, {
    // The template follows the pointer; the state takes the width (and keeps it) at the end.
    move: (e) => {
      width = clampWidth(start + (e.clientX - startX) / scale());
      layoutColumns(withColumn(state.listColumns, key, { width }));
      handle.setAttribute('aria-valuenow', String(width));
    },
    end: () => { handle.classList.remove('dragging'); if (width !== start) setWidth(key, width); },
  });
}

function onEdgeKey(event) {
  const handle = event.target.closest('.col-edge');
  if (!handle) return;
  const step = event.key === 'ArrowRight' ? KEY_STEP : event.key === 'ArrowLeft' ? -KEY_STEP : 0;
  if (!step) return;
  event.preventDefault();
  event.stopPropagation();
  const key = handle.dataset.column;
  setWidth(key, columnWidth(key, state.listColumns) + step);
  // The header is drawn again: the focus stays on the same column's edge.
  document.querySelector(`#list-head .col-edge[data-column="${key}"]`)?.focus();
}

// ---------- The columns' menu ----------

function menuItems() {
  const squeezed = new Set(fitted.squeezed);
  return LIST_COLUMNS.filter((c) => c.key !== 'name').map((c) => {
    const hidden = state.listColumns?.[c.key]?.hidden === true;
    const note = hidden ? '' : squeezed.has(c.key) ? '幅が足りないため省略中' : '';
    return el('button', {
      type: 'button', role: 'menuitemcheckbox', class: 'menu-item column-item', tabindex: '-1',
      'aria-checked': String(!hidden), dataset: { column: c.key },
    }, el('span', { class: 'column-check', 'aria-hidden': 'true' }, hidden ? '' : '✓'), el('span', { class: 'column-label' }, c.label),
    note ? el('span', { class: 'column-note' }, note) : null);
  }).concat(el('div', { class: 'menu-separator', role: 'separator' }),
    el('button', { type: 'button', role: 'menuitem', class: 'menu-item', tabindex: '-1', dataset: { column: '' } }, '列の幅と表示を元に戻す'));
}

/** The ⋯ button's badge: how many columns gave way, so that none disappears without a word. */
function renderTools() {
  const button = $('list-columns-button');
  if (!button) return;
  const n = fitted.squeezed.length;
  const label = n > 0 ? `列の表示（幅が足りないため ${n} 列を省略中）` : '列の表示';
  button.title = label;
  // The badge is read too, so that the name holds the visible text.
  button.querySelector('.columns-badge').textContent = n > 0 ? `+${n}` : '';
  button.querySelector('.visually-hidden').textContent = label;
  if (menuOpen) {
    const at = document.activeElement?.dataset?.column;
    $('list-columns-menu').replaceChildren(...menuItems());
    if (at != null) $('list-columns-menu').querySelector(`[data-column="${at}"]`)?.focus();
  }
}

function openMenu() {
  const menu = $('list-columns-menu');
  menuOpen = true;
  menu.replaceChildren(...menuItems());
  menu.hidden = false;
  $('list-columns-button').setAttribute('aria-expanded', 'true');
  menu.querySelector('[role^="menuitem"]')?.focus();
}

function closeMenu(focusButton) {
  if (!menuOpen) return;
  menuOpen = false;
  $('list-columns-menu').hidden = true;
  $('list-columns-button').setAttribute('aria-expanded', 'false');
  if (focusButton) $('list-columns-button').focus();
}

function chooseItem(item) {
  const key = item.dataset.column;
  if (key === '') { setDisplay({ listColumns: {} }); closeMenu(true); return; }
  const hidden = state.listColumns?.[key]?.hidden === true;
  setDisplay({ listColumns: withColumn(state.listColumns, key, { hidden: !hidden }) });
}

function onMenuKey(event) {
  if (!menuOpen) return;
  const items = [...$('list-columns-menu').querySelectorAll('[role^="menuitem"]')];
  const at = items.indexOf(document.activeElement);
  const go = (i) => items[(i + items.length) % items.length]?.focus();
  let handled = true;
  if (event.key === 'Escape') closeMenu(true);
  else if (event.key === 'ArrowDown') go(at + 1);
  else if (event.key === 'ArrowUp') go(at - 1);
  else if (event.key === 'Home') go(0);
  else if (event.key === 'End') go(items.length - 1);
  else if (event.key === 'Tab') { closeMenu(false); handled = false; }
  else handled = false;
  if (handled) { event.preventDefault(); event.stopPropagation(); }
}

export function initListHead() {
  const head = $('list-head');
  tools = el('div', { class: 'list-tools', id: 'list-tools' },
    el('button', {
      type: 'button', class: 'icon-button list-columns-button', id: 'list-columns-button',
      'aria-haspopup': 'menu', 'aria-expanded': 'false', 'aria-controls': 'list-columns-menu',
    }, el('span', { 'aria-hidden': 'true' }, '⋯'), el('span', { class: 'columns-badge' }), el('span', { class: 'visually-hidden' }, '列の表示')),
    el('div', { class: 'menu list-columns-menu', id: 'list-columns-menu', role: 'menu', 'aria-label': '表示する列', hidden: true }));
  new MutationObserver(() => { if (head.hidden) closeMenu(false); }).observe(head, { attributes: true, attributeFilter: ['hidden'] });
  head.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action="sort-column"]');
    if (button) sortByColumn(button.dataset.sort);
  });
  head.addEventListener('pointerdown', onEdgeDown);
  head.addEventListener('keydown', onEdgeKey);
  head.addEventListener('contextmenu', (event) => { event.preventDefault(); openMenu(); });
  const button = tools.querySelector('.list-columns-button');
  button.addEventListener('click', () => (menuOpen ? closeMenu(true) : openMenu()));
  const menu = tools.querySelector('.list-columns-menu');
  menu.addEventListener('click', (event) => { const item = event.target.closest('[role^="menuitem"]'); if (item) chooseItem(item); });
  tools.addEventListener('keydown', onMenuKey);
  document.addEventListener('pointerdown', (event) => { if (menuOpen && !tools.contains(event.target)) closeMenu(false); });
}
