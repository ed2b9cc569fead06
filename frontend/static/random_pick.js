// "ランダム": one video of the current view, chosen at random, focused (scrolled into view) and
// shown in the detail panel.
import { openDetail } from './detail_panel.js';
import { revealFocus } from './results.js';
import { setFocus, setSelection, state } from './state.js';
import { toast } from './toast.js';

/** The index a draw in [0, 1) picks among `count` items; -1 for none. */
export function randomIndex(count, draw) {
  if (!(count > 0)) return -1;
  return Math.min(count - 1, Math.max(0, Math.floor(draw * count)));
}

export function pickRandom(draw = Math.random()) {
  const index = randomIndex(state.visible.length, draw);
  if (index < 0) { toast('選べる動画がありません', 'info'); return; }
  const { id } = state.visible[index];
  setSelection([id], id);
  setFocus(id);
  revealFocus();
  document.getElementById('results').focus({ preventScroll: true });
  openDetail(id);
}
