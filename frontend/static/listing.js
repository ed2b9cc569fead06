// Loading the listing from the server into the page's state.
import { api } from './api.js';
import { emit, setRecords, state } from './state.js';
import { toastError } from './toast.js';

let pending = null;
let again = false;
let early = null;

/** Starts the first load at once, before the page's parts are set up. */
export function prefetchListing() {
  early = api.videos(false);
  early.catch(() => {});
}

/** Loads the listing in view (ordinary or hidden). Calls that overlap share one load plus one more. */
export function reloadListing() {
  if (pending) { again = true; return pending; }
  pending = (async () => {
    try {
      do {
        again = false;
        const showIgnored = state.showIgnored;
        const first = !showIgnored ? early : null;
        early = null;
        const records = await (first ?? api.videos(showIgnored));
        if (showIgnored === state.showIgnored) setRecords(Array.isArray(records) ? records : [], showIgnored);
        else again = true;
      } while (again);
    } catch (error) {
      if (error.kind !== 'network') toastError(error);
    } finally {
      pending = null;
    }
  })();
  return pending;
}

/** Switches between the ordinary listing and the hidden list. */
export function showHiddenList(showIgnored) {
  if (state.showIgnored === showIgnored && state.loaded) return Promise.resolve();
  state.showIgnored = showIgnored;
  state.tag = null;
  state.selection.clear();
  state.focusId = null;
  emit('mode');
  return reloadListing();
}
