// Scrubbing a card's cover through its film strip: while the pointer is over the cover, its x
// picks one of the strip's frames, shown by moving the one strip image behind a box of the
// cover's size (no request per frame). A video without a strip, or whose strip has not loaded
// yet, keeps the grid's scrub through the five frame images.
import { el } from './dom.js';
import { readyStrip, showStripFrame, stripFrameAt } from './strip_index.js';

function stripBox(cover) {
  let box = cover.querySelector('.strip-frame');
  if (!box) {
    box = el('div', { class: 'strip-frame', 'aria-hidden': 'true' }, el('i', { class: 'strip-at' }));
    cover.firstElementChild.after(box);  // over the image, under the marks and the buttons
  }
  return box;
}

/**
 * For a pointer at clientX over `cover` (the card of `record`): shows the strip's frame under it
 * and answers true, or answers false when the five frames are to be used. A strip that loads
 * while the pointer stays over the same card takes over at once.
 */
export function scrubStrip(cover, record, clientX) {
  cover.dataset.stripX = String(clientX);
  const still = () => cover.matches(':hover') && cover.parentElement?.dataset.id === String(record.id);
  const strip = readyStrip(record.id, () => { if (still()) scrubStrip(cover, record, Number(cover.dataset.stripX)); });
  if (!strip) { endStripScrub(cover); return false; }
  const rect = cover.getBoundingClientRect();
  const n = stripFrameAt(clientX - rect.left, rect.width, strip.frames);
  const box = stripBox(cover);
  if (box.dataset.stripFrame !== String(n) || box.hidden || box.dataset.id !== String(record.id)) {
    box.dataset.id = String(record.id);
    showStripFrame(box, strip, n, rect.width, rect.height, { contain: true });
    box.firstElementChild.style.width = `${((n + 1) / strip.frames) * 100}%`;
  }
  box.hidden = false;
  cover.classList.add('strip-scrub');
  return true;
}

/** Hides the strip's frame again (the pointer left, or the card shows another video). */
export function endStripScrub(cover) {
  const box = cover.querySelector('.strip-frame');
  if (box && !box.hidden) box.hidden = true;
  cover.classList.remove('strip-scrub');
}
