// The list view: one virtualised row per video, with column headers that sort.
import { folderOf } from './catalogue.js';
import { el, remPx, setText } from './dom.js';
import { formatDateTime, formatDuration, formatSize } from './format.js';
import { mediaLine, mediaOf, resolutionText } from './media_info.js';
import { renderStars } from './stars.js';
import { setViewOptions, state } from './state.js';
import { coverUrl, showImage, watchImage } from './thumbs.js';
import { VirtualRows } from './virtual_rows.js';
import { viewOf } from './views.js';
import { renderWatchMarks, watchMarks } from './watch_marks.js';

const ROW_REM = 3.1;

/** Columns in order; `sort` names the sort key a header click picks. */
const COLUMNS = [
  { key: 'name', label: '名前', sort: 'name' },
  { key: 'folder', label: 'フォルダ' },
  { key: 'duration', label: '長さ', sort: 'duration', cls: 'num' },
  { key: 'size', label: 'サイズ', sort: 'size', cls: 'num' },
  { key: 'resolution', label: '解像度', sort: 'resolution' },
  { key: 'stars', label: '評価', sort: 'stars' },
  { key: 'plays', label: '再生回数', sort: 'plays', cls: 'num' },
  { key: 'added', label: '追加日', sort: 'added' },
  { key: 'modified', label: '更新日', sort: 'modified' },
  { key: 'played', label: '最終再生', sort: 'played' },
  { key: 'tags', label: 'タグ' },
];

function createRow() {
  const img = el('img', { alt: '', decoding: 'async', loading: 'lazy', draggable: 'false' });
  const thumb = el('span', { class: 'row-thumb no-cover' }, img, ...watchMarks());
  watchImage(img, thumb);
  return el('div', { class: 'list-row', role: 'option', 'aria-selected': 'false' },
    el('span', { class: 'cell cell-name' }, el('span', { class: 'check', 'aria-hidden': 'true' }, '✓'), thumb, el('span', { class: 'row-name' })),
    el('span', { class: 'cell cell-folder' }),
    el('span', { class: 'cell cell-duration num' }),
    el('span', { class: 'cell cell-size num' }),
    el('span', { class: 'cell cell-resolution' }),
    el('span', { class: 'cell cell-stars stars' }),
    el('span', { class: 'cell cell-plays num' }),
    el('span', { class: 'cell cell-added' }),
    el('span', { class: 'cell cell-modified' }),
    el('span', { class: 'cell cell-played' }),
    el('span', { class: 'cell cell-tags' }));
}

function renderRow(row, record, fast = false) {
  const id = record.id;
  const fresh = row.dataset.id !== String(id);
  if (fresh) { row.dataset.id = String(id); row.id = `video-${id}`; }
  const selected = state.selection.has(id);
  row.classList.toggle('selected', selected);
  row.setAttribute('aria-selected', selected ? 'true' : 'false');
  row.classList.toggle('focused', state.focusId === id);
  const [name, folder, duration, size, resolution, stars, plays, added, modified, played, tags] = row.children;
  const thumb = name.children[1];
  if (fast) { if (fresh) showImage(thumb.firstElementChild, thumb, null); }
  else showImage(thumb.firstElementChild, thumb, coverUrl(record), fresh);
  setText(name.lastElementChild, record.filename ?? '');
  if (name.title !== (record.file_path ?? '')) name.title = record.file_path ?? '';
  const dir = folderOf(record.file_path);
  setText(folder, dir);
  if (folder.title !== dir) folder.title = dir;
  setText(duration, formatDuration(record.duration));
  setText(size, formatSize(record.file_size));
  const media = mediaOf(id);
  setText(resolution, resolutionText(media));
  const details = mediaLine(media);
  if (resolution.title !== details) resolution.title = details;
  renderStars(stars, record.star_count);
  setText(plays, String(record.play_count ?? 0));
  setText(added, formatDateTime(record.added_at));
  setText(modified, formatDateTime(record.file_mtime));
  setText(played, record.play_count > 0 ? formatDateTime(record.last_accessed) : '—');
  renderWatchMarks(thumb, viewOf(id), record.duration);
  renderTagChips(tags, record._tags);
}

/** The row's tags as chips (links, as on the cards); the whole list in the tooltip. */
function renderTagChips(cell, tags) {
  const text = tags.join(', ');
  if (cell.dataset.key === text && cell.childElementCount === tags.length) return;
  cell.dataset.key = text;
  cell.title = text;
  cell.replaceChildren(...tags.map((tag) => el('span', { class: 'chip', dataset: { tag } }, tag)));
}

/** The header row: one sort button per sortable column, aria-sort on the active one. */
export function renderListHead(head) {
  head.replaceChildren(...COLUMNS.map((column) => {
    const cell = el('div', { class: `head-cell head-${column.key} ${column.cls ?? ''}`, role: 'columnheader' });
    if (!column.sort) { cell.textContent = column.label; return cell; }
    const active = state.sortKey === column.sort;
    if (active) cell.setAttribute('aria-sort', state.sortDir === 'asc' ? 'ascending' : 'descending');
    cell.append(el('button', {
      type: 'button',
      class: active ? 'sort-button active' : 'sort-button',
      dataset: { action: 'sort-column', sort: column.sort },
      title: `${column.label}で並べ替え`,
    }, column.label, active ? el('span', { class: 'sort-mark', 'aria-hidden': 'true' }, state.sortDir === 'asc' ? '▲' : '▼') : null));
    return cell;
  }));
}

/** A click on a column header: the same column flips the direction, another one sorts by it. */
export function sortByColumn(key) {
  if (state.sortKey === key) setViewOptions({ sortDir: state.sortDir === 'asc' ? 'desc' : 'asc' });
  else setViewOptions({ sortKey: key });
}

export function createListView(scroller) {
  const rows = new VirtualRows(scroller, {
    overscan: 4,
    createRow,
    renderRow: (row, index, fast) => {
      const record = state.visible[index];
      row.hidden = !record;
      if (record) renderRow(row, record, fast);
    },
  });
  scroller.classList.add('list-mode');
  return {
    reset: () => {
      const height = Math.round(ROW_REM * remPx());
      scroller.style.setProperty('--row-h', `${height}px`);
      rows.reset(state.visible.length, height);
      const gutter = scroller.offsetWidth - scroller.clientWidth;
      document.getElementById('list-head').style.setProperty('--gutter', `${gutter}px`);
    },
    refresh: () => rows.refresh(),
    columns: () => 1,
    pageItems: () => rows.pageRows(),
    reveal: (index) => rows.reveal(index),
    destroy() {
      scroller.classList.remove('list-mode');
      rows.destroy();
    },
  };
}
