// The list view: one virtualised row per video, each cell's full text in its tooltip; the
// header and the columns' widths and choice are list_head.js's.
import { folderOf } from './catalogue.js';
import { el, remPx, setText } from './dom.js';
import { formatDateTime, formatDuration, formatSize } from './format.js';
import { mediaOf, mediaSummary, resolutionText } from './media_info.js';
import { renderStars } from './stars.js';
import { layoutColumns } from './list_head.js';
import { state } from './state.js';
import { coverUrl, showImage, watchImage } from './thumbs.js';
import { VirtualRows } from './virtual_rows.js';
import { viewOf } from './views.js';
import { renderWatchMarks, watchMarks } from './watch_marks.js';

const ROW_REM = 3.1;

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
  cellText(duration, formatDuration(record.duration));
  cellText(size, formatSize(record.file_size));
  const media = mediaOf(id);
  // The tooltip holds the cell's own text in full, and the codec, frame rate and bit rate beside it.
  const picture = resolutionText(media);
  setText(resolution, picture);
  const details = media ? [picture, mediaSummary(media)].filter((t) => t && t !== '—').join(' · ') : '';
  if (resolution.title !== details) resolution.title = details;
  renderStars(stars, record.star_count);
  cellText(plays, String(record.play_count ?? 0));
  cellText(added, formatDateTime(record.added_at));
  cellText(modified, formatDateTime(record.file_mtime));
  cellText(played, record.play_count > 0 ? formatDateTime(record.last_accessed) : '—');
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

/** A cell's text, and the same text as its tooltip, since a narrow column cuts it short. */
function cellText(cell, text) {
  setText(cell, text);
  if (cell.title !== text) cell.title = text;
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
      layoutColumns();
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
