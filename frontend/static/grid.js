// The card grid: a virtualised grid of cards (cover, length, name, stars, size, tags) with
// scrubbing through the five frame images as the pointer moves across a cover.
import { el, icon, remPx, setText } from './dom.js';
import { formatDuration, formatSize, formatStars, starsLabel } from './format.js';
import { state } from './state.js';
import { coverUrl, frameAt, frameUrl, showImage, watchImage, FRAME_COUNT } from './thumbs.js';
import { VirtualRows } from './virtual_rows.js';

const GAP = 14;
const PAD = 16;
const INFO_REM = 6.65;        // name (two lines), meta line and tag line
const BASE_REM = 13;          // the card size setting is in pixels at this root size
const MAX_CHIPS = 3;

const ICONS = {
  play: 'M8 5.5v13l10.5-6.5z',
  reveal: 'M3.5 7.5a2 2 0 0 1 2-2h3.8l2 2h7.2a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z',
  'edit-tags': ['M20 13.2l-6.8 6.8a1.8 1.8 0 0 1-2.5 0L3.5 12.8V3.5h9.3l7.2 7.2a1.8 1.8 0 0 1 0 2.5z', 'M8 8h.01'],
};

function cardButton(action, label) {
  return el('button', { type: 'button', class: 'card-button', dataset: { action }, 'aria-label': label, title: label, tabindex: '-1' }, icon(ICONS[action]));
}

function createCard() {
  const img = el('img', { alt: '', decoding: 'async', loading: 'lazy', draggable: 'false' });
  const cover = el('div', { class: 'cover no-cover' },
    img,
    el('span', { class: 'duration' }),
    el('span', { class: 'check', 'aria-hidden': 'true' }, '✓'),
    el('div', { class: 'scrub', 'aria-hidden': 'true' }, Array.from({ length: FRAME_COUNT }, () => el('i'))),
    el('div', { class: 'card-buttons' },
      cardButton('play', '再生 (Enter)'),
      cardButton('reveal', 'フォルダを開く'),
      cardButton('edit-tags', 'タグを編集 (T)')));
  watchImage(img, cover);
  return el('div', { class: 'card', role: 'option', 'aria-selected': 'false' },
    cover,
    el('div', { class: 'card-info' },
      el('div', { class: 'card-name' }),
      el('div', { class: 'card-meta' }, el('span', { class: 'stars' }), el('span', { class: 'size' }), el('span', { class: 'plays' })),
      el('div', { class: 'card-tags' })));
}

function renderTags(box, tags) {
  const key = tags.join('\n');
  if (box.dataset.key === key) return;
  box.dataset.key = key;
  const chips = tags.slice(0, MAX_CHIPS).map((tag) => el('span', { class: 'chip', title: tag }, tag));
  if (tags.length > MAX_CHIPS) chips.push(el('span', { class: 'chip chip-more', title: tags.slice(MAX_CHIPS).join(', ') }, `+${tags.length - MAX_CHIPS}`));
  box.replaceChildren(...chips);
}

/** Fills a card for a record; only what differs is touched. While `fast` (flinging) a new cover waits for the settle. */
export function renderCard(card, record, fast = false) {
  const id = record.id;
  const cover = card.firstElementChild;
  const fresh = card.dataset.id !== String(id);
  if (fresh) {
    card.dataset.id = String(id);
    card.id = `video-${id}`;
    delete cover.dataset.frame;
    cover.querySelector('.scrub').classList.remove('active');
  }
  const selected = state.selection.has(id);
  card.classList.toggle('selected', selected);
  card.setAttribute('aria-selected', selected ? 'true' : 'false');
  card.classList.toggle('focused', state.focusId === id);
  if (fast) { if (fresh) showImage(cover.firstElementChild, cover, null); }
  else if (!cover.dataset.frame) showImage(cover.firstElementChild, cover, coverUrl(record), fresh);
  setText(cover.querySelector('.duration'), formatDuration(record.duration));
  const name = card.querySelector('.card-name');
  setText(name, record.filename ?? '');
  if (name.title !== (record.file_path ?? '')) name.title = record.file_path ?? '';
  const stars = card.querySelector('.stars');
  setText(stars, formatStars(record.star_count));
  stars.classList.toggle('unrated', !(record.star_count > 0));
  stars.setAttribute('aria-label', starsLabel(record.star_count));
  setText(card.querySelector('.size'), formatSize(record.file_size));
  setText(card.querySelector('.plays'), record.play_count > 0 ? `再生 ${record.play_count}` : '');
  renderTags(card.querySelector('.card-tags'), record._tags);
}

export function createGrid(scroller) {
  let cols = 1;
  let cardWidth = 200;

  const rows = new VirtualRows(scroller, {
    overscan: 1,
    createRow: () => el('div', { class: 'grid-row', role: 'presentation' }),
    renderRow: (row, index, fast) => {
      while (row.children.length < cols) row.append(createCard());
      for (let c = 0; c < row.children.length; c += 1) {
        const card = row.children[c];
        const record = c < cols ? state.visible[index * cols + c] : undefined;
        card.hidden = !record;
        if (record) renderCard(card, record, fast);
        else if (card.id) { card.removeAttribute('id'); delete card.dataset.id; }
      }
    },
  });

  function measure() {
    const rem = remPx();
    const infoHeight = Math.round(INFO_REM * rem);
    const width = Math.max(200, scroller.clientWidth - PAD * 2);
    cols = Math.max(1, Math.floor((width + GAP) / ((state.cardSize * rem) / BASE_REM + GAP)));
    cardWidth = (width - GAP * (cols - 1)) / cols;
    const coverHeight = Math.round((cardWidth * 9) / 16);
    scroller.style.setProperty('--cols', String(cols));
    scroller.style.setProperty('--cover-h', `${coverHeight}px`);
    scroller.style.setProperty('--info-h', `${infoHeight}px`);
    return coverHeight + infoHeight + GAP;
  }

  function reset() {
    const rowHeight = measure();
    for (const row of scroller.querySelectorAll('.grid-row')) {
      while (row.children.length > cols) row.lastElementChild.remove();
    }
    rows.reset(Math.ceil(state.visible.length / cols), rowHeight);
  }

  // Scrubbing: the frame under the pointer replaces the cover while the pointer is over it.
  function onPointerMove(event) {
    const cover = event.target.closest?.('.cover');
    if (!cover || event.target.closest('.card-button')) return;
    const record = state.byId.get(Number(cover.parentElement.dataset.id));
    if (!record || record.has_thumbnail !== true) return;
    const box = cover.getBoundingClientRect();
    const n = frameAt(event.clientX - box.left, box.width);
    if (cover.dataset.frame === String(n)) return;
    cover.dataset.frame = String(n);
    showImage(cover.firstElementChild, cover, frameUrl(record, n));
    const marks = cover.querySelector('.scrub');
    marks.classList.add('active');
    [...marks.children].forEach((mark, i) => mark.classList.toggle('on', i === n - 1));
  }

  function onPointerOut(event) {
    const cover = event.target.closest?.('.cover');
    if (!cover || (event.relatedTarget && cover.contains(event.relatedTarget))) return;
    if (!cover.dataset.frame) return;
    delete cover.dataset.frame;
    cover.querySelector('.scrub').classList.remove('active');
    const record = state.byId.get(Number(cover.parentElement.dataset.id));
    showImage(cover.firstElementChild, cover, coverUrl(record));
  }

  scroller.addEventListener('pointermove', onPointerMove);
  scroller.addEventListener('pointerout', onPointerOut);
  scroller.classList.add('grid-mode');

  return {
    reset,
    refresh: () => rows.refresh(),
    columns: () => cols,
    pageItems: () => rows.pageRows() * cols,
    reveal: (index) => rows.reveal(Math.floor(index / cols)),
    destroy() {
      scroller.removeEventListener('pointermove', onPointerMove);
      scroller.removeEventListener('pointerout', onPointerOut);
      scroller.classList.remove('grid-mode');
      rows.destroy();
    },
  };
}
