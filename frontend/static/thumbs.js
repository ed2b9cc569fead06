// Addresses of a video's thumbnail files. A cover is shown only for a record whose
// has_thumbnail is true: a cover left behind by a deleted record can carry the id of a new
// video, and must not stand for it.
import { state } from './state.js';

export const FRAME_COUNT = 5;

function suffix() {
  return state.thumbVersion > 0 ? `?v=${state.thumbVersion}` : '';
}

/** The cover image URL, or null when the record has no thumbnail set. */
export function coverUrl(record) {
  if (!record || record.has_thumbnail !== true) return null;
  return `/thumbnails/${Math.trunc(record.id)}.jpg${suffix()}`;
}

/** Frame image n (1..5), or null when the record has no thumbnail set. */
export function frameUrl(record, n) {
  if (!record || record.has_thumbnail !== true) return null;
  return `/thumbnails/${Math.trunc(record.id)}_${n}.jpg${suffix()}`;
}

/** Which frame (1..5) a pointer at offsetX over a box of the given width points at. */
export function frameAt(offsetX, width) {
  if (!(width > 0)) return 1;
  const n = Math.floor((offsetX / width) * FRAME_COUNT) + 1;
  return Math.max(1, Math.min(FRAME_COUNT, n));
}

/**
 * Puts a URL (or nothing) on an <img>; without one the holder shows the neutral placeholder.
 * `fresh` (another video than before) hides the old picture until the new one has loaded,
 * so a recycled card never shows the previous video's cover.
 */
export function showImage(img, holder, url, fresh = false) {
  if (url == null) {
    if (img.hasAttribute('src')) img.removeAttribute('src');
    holder.classList.add('no-cover');
    holder.classList.remove('loading');
    return;
  }
  if (img.getAttribute('src') === url) return;
  holder.classList.remove('no-cover');
  if (fresh) holder.classList.add('loading');
  img.src = url;
}

/** Wires the placeholder fallback of an <img> whose file may be missing. */
export function watchImage(img, holder) {
  img.addEventListener('error', () => { holder.classList.add('no-cover'); holder.classList.remove('loading'); });
  img.addEventListener('load', () => holder.classList.remove('loading'));
}
