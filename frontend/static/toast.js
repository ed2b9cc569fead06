// Short messages at the corner of the page, kept quiet: at most three at once, a toast with a
// key updated in place instead of stacked, and a toast that offers an undo kept until the undo
// is taken, the toast is closed, or a newer toast pushes it out. Every toast of the page goes
// through toast() here.
import { el } from './dom.js';

const LIFETIME = { info: 3500, success: 3500, error: 9000 };

/** The most toasts shown at once; a newer one pushes out the oldest without an undo first. */
export const MAX_TOASTS = 3;

const byKey = new Map();     // key -> the toast shown under it

/**
 * kind: 'info' | 'success' | 'error'. The message is inserted as text (a line break starts a new line).
 * action: { label, run } adds a button (say "元に戻す"); a click closes the toast and runs it once.
 * A toast with an action has no time limit.
 * onClose: runs once when the toast goes without its action taken (it is closed, replaced, or
 * pushed out by newer toasts); what waits for the undo to be given up goes there.
 * key: a toast shown under the same key is replaced in place (its text, kind, action and time).
 * stays: no time limit (a task's toast while its task runs).
 */
export function toast(message, kind = 'info', action = null, { onClose = null, key = null, stays = false } = {}) {
  const box = document.getElementById('toasts');
  const held = key != null ? byKey.get(key) : null;
  if (held?.isConnected) {
    held.update(message, kind, action, { onClose, stays });
    return held;
  }
  const item = makeToast(key);
  item.update(message, kind, action, { onClose, stays });
  box.append(item);
  trim(box);
  return item;
}

function makeToast(key) {
  const text = el('span', { class: 'toast-text' });
  const close = el('button', { type: 'button', class: 'toast-close', 'aria-label': '閉じる', dataset: { action: 'close-toast' } }, '×');
  const item = el('div', { class: 'toast' }, text, close);
  let onClose = null;
  let timer = 0;
  let gone = false;
  let button = null;
  const remove = (acted = false) => {
    if (gone) return;
    gone = true;
    clearTimeout(timer);
    if (key != null && byKey.get(key) === item) byKey.delete(key);
    item.remove();
    if (!acted) onClose?.();
  };
  item.update = (message, kind, action, options) => {
    // The toast it replaces goes without its action taken: what waited on it goes on now.
    const replaced = onClose;
    onClose = options.onClose;
    if (item.isConnected) replaced?.();
    item.className = `toast toast-${kind}`;
    item.setAttribute('role', kind === 'error' ? 'alert' : 'status');
    text.textContent = String(message);
    button?.remove();
    button = action
      ? el('button', { type: 'button', class: 'toast-action', dataset: { action: 'toast-action' }, onclick: () => { remove(true); action.run(); } }, action.label)
      : null;
    if (button) close.before(button);
    item.undo = Boolean(action);
    clearTimeout(timer);
    timer = action || options.stays ? 0 : setTimeout(() => remove(), LIFETIME[kind] ?? LIFETIME.info);
  };
  item.dismiss = () => remove();
  close.addEventListener('click', () => remove());
  if (key != null) byKey.set(key, item);
  return item;
}

/** Past MAX_TOASTS, the oldest toast without an undo goes first, then the oldest of all; never the newest. */
function trim(box) {
  while (box.children.length > MAX_TOASTS) {
    const items = [...box.children].slice(0, -1);
    const oldest = items.find((item) => !item.undo) ?? items[0];
    if (oldest.dismiss) oldest.dismiss(); else oldest.remove();
  }
}

/** Shows an error as a toast; takes an ApiError or any Error. */
export function toastError(error) {
  toast(error?.message || String(error), 'error');
}

/** Runs an async step and turns its failure into an error toast; resolves to its result or undefined. */
export async function guarded(step) {
  try {
    return await step();
  } catch (error) {
    toastError(error);
    return undefined;
  }
}
