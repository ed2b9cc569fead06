// The player's seek-bar preview: while the pointer is over the bottom band of the video,
// where its controls show the seek bar, a small picture above the bar shows the film strip's
// frame for the time under the pointer, with that time. A video without a strip shows none.
import { el } from './dom.js';
import { formatDuration } from './format.js';
import { readyStrip, showStripFrame, stripFrameAt } from './strip_index.js';

// The band of the controls at the bottom of the video, and the seek bar's inset from the
// video's sides there (the browser draws both; these are its proportions at 100% zoom).
const BAND_PX = 64;
const BAR_INSET_PX = 17;
const PREVIEW_WIDTH = 160;

/** The share (0..1) of the seek bar at x over a video `width` wide. */
export function seekShareAt(x, width, inset = BAR_INSET_PX) {
  const span = width - 2 * inset;
  if (!(span > 0)) return 0;
  return Math.max(0, Math.min(1, (x - inset) / span));
}

/**
 * Wires the preview to `video` (inside a positioned stage); `currentId()` names the video
 * being played. Returns a function that hides the preview.
 */
export function attachSeekPreview(video, currentId) {
  const picture = el('div', { class: 'seek-preview-frame' });
  const time = el('span', { class: 'seek-preview-time' });
  const preview = el('div', { class: 'seek-preview', hidden: '', 'aria-hidden': 'true' }, picture, time);
  video.after(preview);
  const hide = () => { if (!preview.hidden) preview.hidden = true; };

  video.addEventListener('pointermove', (event) => {
    const id = currentId();
    const rect = video.getBoundingClientRect();
    const y = event.clientY - rect.top;
    if (id == null || y < rect.height - BAND_PX || !(video.duration > 0) || !Number.isFinite(video.duration)) { hide(); return; }
    const strip = readyStrip(id);
    if (!strip) { hide(); return; }
    const share = seekShareAt(event.clientX - rect.left, rect.width);
    const n = stripFrameAt(share, 1, strip.frames);
    const height = Math.round((PREVIEW_WIDTH * strip.height) / strip.width);
    showStripFrame(picture, strip, n, PREVIEW_WIDTH, height);
    const seconds = share * video.duration;
    time.textContent = seconds >= 1 ? formatDuration(seconds) : '0:00';
    // Centred on the pointer, kept inside the video, its bottom above the band.
    const stage = preview.offsetParent?.getBoundingClientRect() ?? rect;
    const left = Math.max(rect.left, Math.min(rect.right - PREVIEW_WIDTH, event.clientX - PREVIEW_WIDTH / 2)) - stage.left;
    preview.style.left = `${left}px`;
    preview.style.top = `${rect.bottom - stage.top - BAND_PX - height - 24}px`;
    preview.dataset.frame = String(n);
    preview.hidden = false;
  });
  video.addEventListener('pointerleave', hide);
  video.addEventListener('emptied', hide);
  // The strip is loaded with the video, so that the first hover over the bar finds it.
  video.addEventListener('loadedmetadata', () => { const id = currentId(); if (id != null) readyStrip(id); });
  return hide;
}
