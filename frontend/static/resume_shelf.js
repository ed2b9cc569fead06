// "続きを見る" in the sidebar: the library narrowed to the videos with a resume point, most
// recently watched first (state.resumeShelf; the order is watch_state.js's resumeOrder). The
// other filters still apply; the library button, the hidden list or the entry again leave it.
import { showHiddenList } from './listing.js';
import { setViewOptions, state, subscribe } from './state.js';

function render() {
  const button = document.querySelector('[data-action="show-resume"]');
  if (button) button.setAttribute('aria-pressed', String(state.resumeShelf && !state.showIgnored));
}

/** Turns the shelf on (from either list) or off. */
export async function toggleResumeShelf() {
  const on = !(state.resumeShelf && !state.showIgnored);
  if (on && state.showIgnored) await showHiddenList(false);
  setViewOptions({ resumeShelf: on });
}

export function initResumeShelf() {
  document.addEventListener('click', (event) => {
    const action = event.target.closest?.('button[data-action]')?.dataset.action;
    if ((action === 'show-library' || action === 'show-hidden') && state.resumeShelf) setViewOptions({ resumeShelf: false });
  });
  subscribe('options', render);
  subscribe('mode', render);
  render();
}
