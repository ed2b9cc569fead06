// Which videos have a film strip, from GET /api/strips: loaded after the listing and again
// when a film strip task or a cleanup has ended, so that the listing itself stays as it is.
// A strip's image is loaded once per video on first use and kept (a few dozen at most): it
// tells the strip's frame count (its width over one frame's width) and its frame height.
import { api } from './api.js';

const KEPT = 64;

let ids = new Set();
let frameWidth = 160;
let version = 0;            // a new load of the list: strips made again get new addresses
let loading = null;
const images = new Map();   // id -> { state: 'loading' | 'ready' | 'failed', frames, height, url }

/** Reloads the list; concurrent calls share one request. */
export function reloadStrips() {
  if (!loading) {
    loading = api.strips()
      .then((reply) => {
        ids = new Set(Array.isArray(reply.ids) ? reply.ids : []);
        if (reply.frame_width > 0) frameWidth = reply.frame_width;
        version += 1;
        images.clear();
      })
      .catch(() => { /* without the list the five frames stay */ })
      .finally(() => { loading = null; });
  }
  return loading;
}

export function hasStrip(id) {
  return ids.has(id);
}

export function stripUrl(id) {
  return `/thumbnails/strips/${Math.trunc(id)}.jpg?v=${version}`;
}

/**
 * The strip of `id` once its image has loaded: { url, frames, width, height } (one frame's
 * size); null while it loads, when there is none, or when it failed to load (the page then
 * keeps to the five frames). `loaded` runs once when a strip asked for here becomes ready.
 */
export function readyStrip(id, loaded) {
  if (!ids.has(id)) return null;
  let entry = images.get(id);
  if (!entry) {
    if (images.size >= KEPT) images.delete(images.keys().next().value);
    const url = stripUrl(id);
    entry = { state: 'loading', frames: 0, height: 0, url };
    images.set(id, entry);
    const img = new Image();
    img.addEventListener('load', () => {
      const frames = Math.round(img.naturalWidth / frameWidth);
      if (frames < 1 || img.naturalHeight < 1) { entry.state = 'failed'; return; }
      Object.assign(entry, { state: 'ready', frames, height: img.naturalHeight });
      loaded?.();
    });
    img.addEventListener('error', () => { entry.state = 'failed'; });
    img.src = url;
  }
  return entry.state === 'ready' ? { url: entry.url, frames: entry.frames, width: frameWidth, height: entry.height } : null;
}

/** Which frame (0..frames-1) a pointer at x over a span of the given width points at. */
export function stripFrameAt(x, width, frames) {
  if (!(width > 0) || !(frames > 0)) return 0;
  return Math.max(0, Math.min(frames - 1, Math.floor((x / width) * frames)));
}

/**
 * Shows frame `n` of `strip` in `box` (an element whose background is the strip), scaled to
 * `boxWidth` x `boxHeight` and, when `contain`, letterboxed inside them as the cover is.
 */
export function showStripFrame(box, strip, n, boxWidth, boxHeight, { contain = false } = {}) {
  let w = boxWidth;
  let h = boxHeight;
  if (contain) {
    const aspect = strip.width / strip.height;
    if (boxWidth / boxHeight > aspect) w = boxHeight * aspect; else h = boxWidth / aspect;
  }
  const style = box.style;
  const image = `url("${strip.url}")`;
  if (style.backgroundImage !== image) style.backgroundImage = image;
  style.width = `${w}px`;
  style.height = `${h}px`;
  style.left = `${(boxWidth - w) / 2}px`;
  style.top = `${(boxHeight - h) / 2}px`;
  style.backgroundSize = `${w * strip.frames}px ${h}px`;
  style.backgroundPosition = `${-n * w}px 0`;
  box.dataset.stripFrame = String(n);
}
