// Which branches of the tag tree are open, kept in the page's preferences (state.treeOpen), so
// that they are open again in the next session. A branch stays named by its path while the tag
// list is loaded again or a branch is missing for a while (a listing in part, a hidden list);
// a renamed tag takes its branches' open state with it.
import { keepPrefs, state } from './state.js';

const KEPT = 300;            // the most branches kept open; the ones opened longest ago go first

let open = null;

function paths() {
  open ??= new Set(state.treeOpen);
  return open;
}

function keep() {
  const list = [...paths()].slice(-KEPT);
  if (list.length < open.size) open = new Set(list);
  keepPrefs({ treeOpen: list });
}

export function isOpen(path) {
  return paths().has(path);
}

/** Opens or closes a branch (open: true, false, or left out to switch). */
export function setOpen(path, wanted = !isOpen(path)) {
  const set = paths();
  if (set.has(path) === wanted) return;
  if (wanted) set.add(path); else set.delete(path);
  keep();
}

/** Opens every branch above a path. */
export function openAbove(path) {
  const set = paths();
  const before = set.size;
  let at = path;
  for (let cut = at.lastIndexOf('/'); cut > 0; cut = at.lastIndexOf('/')) {
    at = at.slice(0, cut);
    set.add(at);
  }
  if (set.size !== before) keep();
}

/** After `oldTag` was renamed `newTag`: its open branches and those below it open under the new name. */
export function renameOpen(oldTag, newTag) {
  const set = paths();
  const prefix = `${oldTag}/`;
  const moved = [...set].filter((p) => p === oldTag || p.startsWith(prefix));
  if (moved.length === 0) return;
  for (const p of moved) { set.delete(p); set.add(newTag + p.slice(oldTag.length)); }
  keep();
}
