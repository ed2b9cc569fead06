// Short messages at the corner of the page. Errors stay longer and can be closed.
import { el } from './dom.js';

const LIFETIME = { info: 3500, success: 3500, error: 9000 };

const ACTION_LIFETIME = 8000;

/**
 * kind: 'info' | 'success' | 'error'. The message is inserted as text.
 * action: { label, run } adds a button (say "元に戻す"); a click closes the toast and runs it once.
 * onClose: runs once when the toast goes without its action taken (its time is up, it is
 * closed, or newer toasts push it out); what waits for the undo to be given up goes there.
 */
export function toast(message, kind = 'info', action = null, { onClose = null } = {}) {
  const box = document.getElementById('toasts');
  const close = el('button', { type: 'button', class: 'toast-close', 'aria-label': '閉じる', dataset: { action: 'close-toast' } }, '×');
  let gone = false;
  const remove = (acted = false) => {
    if (gone) return;
    gone = true;
    item.remove();
    if (!acted) onClose?.();
  };
  const button = action
    ? el('button', { type: 'button', class: 'toast-action', dataset: { action: 'toast-action' }, onclick: () => { remove(true); action.run(); } }, action.label)
    : null;
  const item = el('div', { class: `toast toast-${kind}`, role: kind === 'error' ? 'alert' : 'status' },
    el('span', { class: 'toast-text' }, String(message)), button, close);
  item.dismiss = () => remove();
  close.addEventListener('click', () => remove());
  box.append(item);
  while (box.children.length > 5) {
    const oldest = box.firstElementChild;
    if (oldest.dismiss) oldest.dismiss(); else oldest.remove();
  }
  setTimeout(() => remove(), action ? ACTION_LIFETIME : LIFETIME[kind] ?? LIFETIME.info);
  return item;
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
