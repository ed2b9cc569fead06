// The card grid: a virtualised grid of cards (cover, length, name, stars, size, the file's
// picture size, codec, frame rate and bit rate where known, tags) with scrubbing as the pointer moves across a cover:
// through the film strip where the video has one (card_strip_scrub.js), through the five frame images otherwise.
import { el, icon, remPx, setText } from './dom.js';
import { formatDuration, formatSize } from './format.js';
import { mediaLine, mediaOf } from './media_info.js';
import { renderStars } from './stars.js';
import { state } from './state.js';
import { endStripScrub, scrubStrip } from './card_strip_scrub.js';
import { coverUrl, frameAt, frameUrl, showImage, watchImage, FRAME_COUNT } from './thumbs.js';
import { unreadableReason } from './unreadable.js';
import { VirtualRows } from './virtual_rows.js';
import { viewOf } from './views.js';
import { renderWatchMarks, watchMarks } from './watch_marks.js';

const GAP = 14;
const PAD = 16;
const BASE_REM = 13;          // the card size setting is in pixels at this root size
const MAX_CHIPS = 3;

const ICONS = {
  play: 'M8 5.5v13l10.5-6.5z',
  preview: ['M3.5 6.5a2 2 0 0 1 2-2h13a2 2 0 0 1 2 2v11a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z', 'M10 9v6l5-3z'],
  reveal: 'M3.5 7.5a2 2 0 0 1 2-2h3.8l2 2h7.2a2 2 0 0 1 2 2v7a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z',
  'edit-tags': ['M20 13.2l-6.8 6.8a1.8 1.8 0 0 1-2.5 0L3.5 12.8V3.5h9.3l7.2 7.2a1.8 1.8 0 0 1 0 2.5z', 'M8 8h.01'],
  info: ['M12 21a9 9 0 1 0 0-18 9 9 0 0 0 0 18z', 'M12 11v5', 'M12 7.5h.01'],
};

function cardButton(action, label) {
  return el('button', { type: 'button', class: 'card-button', dataset: { action }, 'aria-label': label, title: label, tabindex: '-1' }, icon(ICONS[action]));
}

/**
 * A card: an option of the results' listbox holding no control, named by its content in the
 * order of the page's text: the file name first, then its length (drawn over the cover), the
 * watched mark, stars, size, plays, file details and tags. Its buttons (mouse shortcuts of
 * what the keys and the selection bar do) are a sibling laid over it in the same grid cell,
 * hidden from assistive technology, so that no control is nested in the option.
 */
function createCard(column = 0) {
  const img = el('img', { alt: '', decoding: 'async', loading: 'lazy', draggable: 'false' });
  const [watched, resume] = watchMarks();
  const cover = el('div', { class: 'cover no-cover' },
    img,
    el('span', { class: 'check', 'aria-hidden': 'true' }, '✓'),
    el('div', { class: 'scrub', 'aria-hidden': 'true' }, Array.from({ length: FRAME_COUNT }, () => el('i'))),
    resume);
  watchImage(img, cover);
  return el('div', { class: 'card', role: 'option', 'aria-selected': 'false', style: `--column:${column + 1}` },
    cover,
    el('div', { class: 'card-info' },
      el('div', { class: 'card-name' }),
      el('span', { class: 'duration' }),
      watched,
      el('div', { class: 'card-meta' }, el('span', { class: 'stars' }), el('span', { class: 'size' }), el('span', { class: 'plays' })),
      el('div', { class: 'card-media' }),
      el('div', { class: 'card-tags' })));
}

function createCardButtons(column) {
  return el('div', { class: 'card-buttons', 'aria-hidden': 'true', style: `--column:${column + 1}` },
    cardButton('preview', 'ここで再生 (Space)'),
    cardButton('play', 'システムで再生 (Enter)'),
    cardButton('reveal', 'フォルダを開く'),
    cardButton('edit-tags', 'タグを編集 (T)'),
    cardButton('info', '詳細 (I)'));
}

/** The cards of a grid row, without the button groups beside them. */
const cardsOf = (row) => row.querySelectorAll(':scope > .card');

// Chip widths come from the text's width in the chip's font (measured on a canvas, cached per
// tag), so that a card shows the chips that fit whole and "+n" for the rest, without a layout.
const CHIP_PAD = 14;
const CHIP_GAP = 4;
const widths = new Map();
let measurer = null;

function chipWidth(text) {
  let width = widths.get(text);
  if (width === undefined) {
    width = Math.ceil(measurer.measureText(text).width) + CHIP_PAD;
    if (widths.size > 20000) widths.clear();
    widths.set(text, width);
  }
  return width;
}

function setChipFont(box) {
  const probe = el('span', { class: 'chip' }, 'x');
  box.append(probe);
  const style = getComputedStyle(probe);
  measurer = document.createElement('canvas').getContext('2d');
  measurer.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
  probe.remove();
  widths.clear();
}

/** How many of the tags fit whole in `room` pixels, leaving room for "+n" when some do not. */
export function chipsThatFit(tags, room, width = chipWidth) {
  let used = 0;
  for (let i = 0; i < tags.length; i += 1) {
    const next = used + (i > 0 ? CHIP_GAP : 0) + width(tags[i]);
    const rest = tags.length - i - 1;
    const more = rest > 0 ? CHIP_GAP + width(`+${rest}`) : 0;
    if (next + more > room) return i;
    used = next;
  }
  return tags.length;
}

function renderTags(box, tags, room) {
  const key = `${room}\n${tags.join('\n')}`;
  if (box.dataset.key === key) return;
  box.dataset.key = key;
  if (!measurer) setChipFont(box);
  // A first tag longer than the line is shown shortened rather than not at all.
  const fit = chipsThatFit(tags, room);
  const shrink = fit === 0 && tags.length > 0;
  const shown = shrink ? 1 : fit;
  const chips = tags.slice(0, shown).map((tag) => el('span', { class: shrink ? 'chip chip-shrink' : 'chip', title: `${tag}（クリックで絞り込み、Ctrl+クリックで条件に追加）`, dataset: { tag } }, tag));
  if (tags.length > shown) chips.push(el('span', { class: 'chip chip-more', title: tags.slice(shown).join(', ') }, `+${tags.length - shown}`));
  box.replaceChildren(...chips);
}

/** Fills a card for a record; only what differs is touched. While `fast` (flinging) a new cover waits for the settle. */
export function renderCard(card, record, fast = false, tagRoom = 180) {
  const id = record.id;
  const cover = card.firstElementChild;
  const fresh = card.dataset.id !== String(id);
  if (fresh) {
    card.dataset.id = String(id);
    card.id = `video-${id}`;
    delete cover.dataset.frame;
    cover.querySelector('.scrub').classList.remove('active');
    endStripScrub(cover);
  }
  const selected = state.selection.has(id);
  card.classList.toggle('selected', selected);
  card.setAttribute('aria-selected', selected ? 'true' : 'false');
  card.classList.toggle('focused', state.focusId === id);
  if (fast) { if (fresh) showImage(cover.firstElementChild, cover, null); }
  else if (!cover.dataset.frame) showImage(cover.firstElementChild, cover, coverUrl(record), fresh);
  setText(card.querySelector('.duration'), formatDuration(record.duration));
  const name = card.querySelector('.card-name');
  setText(name, record.filename ?? '');
  if (name.title !== (record.file_path ?? '')) name.title = record.file_path ?? '';
  renderStars(card.querySelector('.stars'), record.star_count);
  setText(card.querySelector('.size'), formatSize(record.file_size));
  setText(card.querySelector('.plays'), record.play_count > 0 ? `再生 ${record.play_count}` : '');
  const media = card.querySelector('.card-media');
  const reason = unreadableReason(id);
  const line = reason ? `読めません: ${reason}` : mediaLine(mediaOf(id));
  media.classList.toggle('card-unreadable', reason !== null);
  setText(media, line);
  if (media.title !== line) media.title = line;
  renderTags(card.querySelector('.card-tags'), record._tags, tagRoom);
  renderWatchMarks(card, viewOf(id), record.duration);
}

export function createGrid(scroller) {
  let cols = 1;
  let cardWidth = 200;
  let tagRoom = 180;        // the tag line's inner width: the card less its borders and padding

  const rows = new VirtualRows(scroller, {
    overscan: 1,
    createRow: () => el('div', { class: 'grid-row', role: 'presentation' }),
    renderRow: (row, index, fast) => {
      let cards = cardsOf(row);
      if (cards.length < cols) {
        for (let c = cards.length; c < cols; c += 1) row.append(createCard(c), createCardButtons(c));
        cards = cardsOf(row);
      }
      for (let c = 0; c < cards.length; c += 1) {
        const card = cards[c];
        const buttons = card.nextElementSibling;
        const record = c < cols ? state.visible[index * cols + c] : undefined;
        card.hidden = !record;
        buttons.hidden = !record;
        if (record) { renderCard(card, record, fast, tagRoom); buttons.dataset.id = card.dataset.id; }
        else if (card.id) { card.removeAttribute('id'); delete card.dataset.id; delete buttons.dataset.id; }
      }
    },
  });

  // The info box's height as laid out (two name lines, the meta line, the media line, the tag line), measured
  // once per root font size on a card that is never shown.
  let infoFor = { rem: 0, height: 0 };
  function measureInfo(rem) {
    if (infoFor.rem === rem) return infoFor.height;
    const probe = createCard();
    probe.style.cssText = 'position:absolute;visibility:hidden;contain:none;height:auto;width:240px;left:-9999px';
    const info = probe.querySelector('.card-info');
    info.style.height = 'auto';
    probe.querySelector('.card-name').textContent = '名前';
    renderStars(probe.querySelector('.stars'), 0);
    probe.querySelector('.size').textContent = '1.0 GB';
    probe.querySelector('.card-media').textContent = '1920×1080 (1080p) · h264';
    scroller.append(probe);
    const height = Math.ceil(info.getBoundingClientRect().height);
    probe.remove();
    infoFor = { rem, height };
    return height;
  }

  function measure() {
    const rem = remPx();
    const infoHeight = measureInfo(rem);
    const width = Math.max(200, scroller.clientWidth - PAD * 2);
    cols = Math.max(1, Math.floor((width + GAP) / ((state.cardSize * rem) / BASE_REM + GAP)));
    cardWidth = (width - GAP * (cols - 1)) / cols;
    tagRoom = Math.floor(cardWidth - 2 - 18);
    const coverHeight = Math.round((cardWidth * 9) / 16);
    scroller.style.setProperty('--cols', String(cols));
    scroller.style.setProperty('--cover-h', `${coverHeight}px`);
    scroller.style.setProperty('--info-h', `${infoHeight}px`);
    return coverHeight + infoHeight + GAP;
  }

  function reset() {
    const rowHeight = measure();
    for (const row of scroller.querySelectorAll('.grid-row')) {
      while (row.children.length > cols * 2) row.lastElementChild.remove();
    }
    rows.reset(Math.ceil(state.visible.length / cols), rowHeight);
  }

  // Scrubbing: the frame under the pointer replaces the cover while the pointer is over it.
  function onPointerMove(event) {
    const cover = event.target.closest?.('.cover');
    if (!cover || event.target.closest('.card-button')) return;
    const record = state.byId.get(Number(cover.parentElement.dataset.id));
    if (record && scrubStrip(cover, record, event.clientX)) return;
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
    endStripScrub(cover);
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
