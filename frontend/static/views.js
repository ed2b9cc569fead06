// What the page's own player knows of each video (resume point, watched, how often), from
// GET /api/videos/views: loaded after the listing and again after the player reported.
// Videos never watched in the page have no entry.
import { api } from './api.js';

let byId = new Map();
let loading = null;
const listeners = new Set();

/** Reloads the table; concurrent calls share one request. */
export function reloadViews() {
  if (!loading) {
    loading = api.videoViews()
      .then((rows) => {
        byId = new Map(rows.map((row) => [row.id, row]));
        for (const listener of listeners) listener();
      })
      .catch(() => { /* the marks simply stay as they were */ })
      .finally(() => { loading = null; });
  }
  return loading;
}

export function onViewsChanged(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function viewOf(id) {
  return byId.get(id) ?? null;
}

/** The share of the video before its resume point (0..1), or null without one. */
export function resumeShare(view, duration) {
  if (!view || view.position == null || !(duration > 0)) return null;
  return Math.max(0, Math.min(1, view.position / duration));
}
