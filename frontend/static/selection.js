// Selection rules: click selects one, ctrl/cmd-click toggles, shift-click selects the range
// from the anchor, and moving the focus with the keys selects what it lands on.
import { focusedIndex, setFocus, setSelection, state } from './state.js';

function indexOfId(id) {
  return state.visible.findIndex((r) => r.id === id);
}

function rangeIds(fromIndex, toIndex) {
  const [a, b] = fromIndex <= toIndex ? [fromIndex, toIndex] : [toIndex, fromIndex];
  return state.visible.slice(a, b + 1).map((r) => r.id);
}

/** A click on a video. range: shift held; toggle: ctrl or cmd held. */
export function clickVideo(id, { range = false, toggle = false } = {}) {
  const anchorIndex = state.anchorId != null ? indexOfId(state.anchorId) : -1;
  if (range && anchorIndex >= 0) {
    const ids = rangeIds(anchorIndex, indexOfId(id));
    setSelection(toggle ? [...state.selection, ...ids] : ids, state.anchorId);
  } else if (toggle) {
    const next = new Set(state.selection);
    if (next.has(id)) next.delete(id); else next.add(id);
    setSelection(next, id);
  } else {
    setSelection([id], id);
  }
  setFocus(id);
}

/**
 * Moves the focus to a position of the view. extend: shift held (range from the anchor);
 * keep: ctrl held (focus moves, selection stays).
 */
export function moveFocusTo(index, { extend = false, keep = false } = {}) {
  if (state.visible.length === 0) return;
  const target = state.visible[Math.max(0, Math.min(state.visible.length - 1, index))];
  if (extend) {
    const anchorIndex = state.anchorId != null ? indexOfId(state.anchorId) : focusedIndex();
    const anchorId = state.visible[Math.max(0, anchorIndex)]?.id ?? target.id;
    setSelection(rangeIds(Math.max(0, anchorIndex), indexOfId(target.id)), anchorId);
  } else if (!keep) {
    setSelection([target.id], target.id);
  }
  setFocus(target.id);
}

export function toggleFocused() {
  const id = state.focusId;
  if (id == null) return;
  const next = new Set(state.selection);
  if (next.has(id)) next.delete(id); else next.add(id);
  setSelection(next, id);
}

export function selectAllInView() {
  setSelection(state.visible.map((r) => r.id), state.visible[0]?.id ?? null);
}

export function clearSelection() {
  setSelection([], null);
}
