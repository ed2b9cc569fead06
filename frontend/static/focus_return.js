// Where the keyboard focus goes when a dialog closes: back to what opened it. A dialog opened
// from a video (its card or row, a card's button, the results, or the selection bar that acts
// on the videos) gives the focus back to the results with that video focused, so that the
// keys (H, T, 0-5, the arrows) work on at once. An opener that was drawn again while the
// dialog was open (a tag tree row) is found again by its place; else the results take it.
import { setFocus, state } from './state.js';

const results = () => document.getElementById('results');

/** Notes the focus now (or `opener`); returns restore(), which puts it back. */
export function rememberFocus(opener = document.activeElement) {
  const item = opener?.closest?.('#results .card, #results .card-buttons, #results .list-row');
  const videoId = item ? Number(item.dataset.id) : null;
  const onVideos = opener?.closest?.('#results, #selection-bar') != null;
  const inTree = opener?.closest?.('#tag-tree') != null;
  return function restore() {
    // A dialog opened from another one gives the focus back inside the one still open.
    const open = document.querySelector('dialog[open]');
    if (open) { if (opener?.isConnected && open.contains(opener)) opener.focus({ preventScroll: true }); return; }
    if (onVideos) {
      if (videoId != null && state.byId.has(videoId)) setFocus(videoId);
      results().focus({ preventScroll: true });
    } else if (opener?.isConnected && opener !== document.body && !opener.closest('[hidden], dialog:not([open])')) {
      opener.focus({ preventScroll: true });
    } else if (inTree && document.querySelector('#tag-tree [tabindex="0"]')) {
      document.querySelector('#tag-tree [tabindex="0"]').focus({ preventScroll: true });
    } else {
      results().focus({ preventScroll: true });
    }
  };
}
