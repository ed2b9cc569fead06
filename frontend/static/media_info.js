// What each file is (picture size, frame rate, codec, bit rate), from GET /api/videos/media:
// loaded once after the listing and again when a task that opens files has ended. Records
// whose files were never opened by such a task have no entry.
import { api } from './api.js';

let byId = new Map();
let loading = null;
const listeners = new Set();

/** Reloads the table; concurrent calls share one request. */
export function reloadMedia() {
  if (!loading) {
    loading = api.videoMedia()
      .then((rows) => {
        byId = new Map(rows.map((row) => [row.id, row]));
        for (const listener of listeners) listener();
      })
      .catch(() => { /* the details simply stay unknown */ })
      .finally(() => { loading = null; });
  }
  return loading;
}

export function onMediaChanged(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function mediaOf(id) {
  return byId.get(id) ?? null;
}

/** 'SD', '720p', '1080p' or '4K' by the shorter side of the picture; null when unknown. */
export function resolutionClass(media) {
  if (!media || !media.width || !media.height) return null;
  const short = Math.min(media.width, media.height);
  if (short >= 2160) return '4K';
  if (short >= 1080) return '1080p';
  if (short >= 720) return '720p';
  return 'SD';
}

/** 'landscape', 'portrait' or 'square'; null when unknown. */
export function orientation(media) {
  if (!media || !media.width || !media.height) return null;
  if (media.width > media.height) return 'landscape';
  if (media.width < media.height) return 'portrait';
  return 'square';
}

/** The resolution classes and orientations the filter offers, with their labels. */
export const RESOLUTION_CLASSES = ['SD', '720p', '1080p', '4K'];
export const ORIENTATIONS = [['landscape', '横長'], ['portrait', '縦長'], ['square', '正方形']];

/** The picture's pixel count for sorting; -1 when unknown, so that unknown sorts below the smallest. */
export function pixelCount(media) {
  return media && media.width && media.height ? media.width * media.height : -1;
}

/** "1920×1080 (1080p)" or "—". */
export function resolutionText(media) {
  const cls = resolutionClass(media);
  return cls ? `${media.width}×${media.height} (${cls})` : '—';
}

/** "h264 · 29.97 fps · 4.2 Mbps", leaving out what is unknown; "" when nothing is known. */
export function mediaSummary(media) {
  if (!media) return '';
  const parts = [];
  if (media.codec) parts.push(media.codec);
  if (media.fps) parts.push(`${Number(media.fps.toFixed(2))} fps`);
  if (media.bit_rate) parts.push(`${(media.bit_rate / 1e6).toFixed(1)} Mbps`);
  return parts.join(' · ');
}

/** "1920×1080 (1080p) · h264 · 29.97 fps · 4.2 Mbps", leaving out what is unknown; "" when nothing is known. */
export function mediaLine(media) {
  if (!media) return '';
  const size = resolutionClass(media) ? resolutionText(media) : '';
  return [size, mediaSummary(media)].filter(Boolean).join(' · ');
}
