// The videos whose files could not be opened to make their frames, each with the reason, from
// GET /api/videos/unreadable: loaded with the listing and again when a thumbnail task ends.
// The "読めない動画" filter shows them, and their cards say why.
import { api } from './api.js';

let byId = new Map();
let loading = null;
const listeners = new Set();

/** Reloads the list; concurrent calls share one request. */
export function reloadUnreadable() {
  if (!loading) {
    loading = api.unreadableVideos()
      .then((rows) => {
        byId = new Map(rows.map((row) => [row.id, row.reason]));
        for (const listener of listeners) listener();
      })
      .catch(() => { /* the list simply stays as it was */ })
      .finally(() => { loading = null; });
  }
  return loading;
}

export function onUnreadableChanged(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Why the video's file could not be opened; null when it could, or was never tried. */
export function unreadableReason(id) {
  return byId.get(id) ?? null;
}
