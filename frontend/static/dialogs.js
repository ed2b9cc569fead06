// Modal dialogs on the native <dialog> element: a generic frame and a confirmation. Every
// dialog gives the focus back to what opened it when it closes (focus_return.js).
import { el } from './dom.js';
import { rememberFocus } from './focus_return.js';

/**
 * Opens a modal. body: Node(s). actions: [{label, value, kind: 'primary'|'danger'|'plain', autofocus}].
 * Resolves with the value of the button pressed, or null when dismissed (Esc, ×).
 * onAction(value) may return false to keep the dialog open (for validation).
 */
export function openDialog({ title, body, actions, onAction, className = '' }) {
  const restoreFocus = rememberFocus();
  const heading = el('h2', { class: 'dialog-title', id: `dialog-title-${Date.now()}` }, title);
  const buttons = actions.map((action) => el('button', {
    type: 'button',
    class: `button-${action.kind ?? 'plain'}`,
    dataset: { action: 'dialog-button', value: action.value },
    autofocus: action.autofocus ? true : null,
  }, action.label));
  const dialog = el('dialog', { class: `modal ${className}`, 'aria-labelledby': heading.id },
    el('div', { class: 'dialog-head' }, heading,
      el('button', { type: 'button', class: 'icon-button dialog-close', 'aria-label': '閉じる', dataset: { action: 'dialog-dismiss' } }, '×')),
    el('div', { class: 'dialog-body' }, body),
    el('div', { class: 'dialog-actions' }, buttons));
  document.body.append(dialog);

  return new Promise((resolve) => {
    let settled = false;
    const finish = (value) => {
      if (settled) return;
      settled = true;
      dialog.close();
      dialog.remove();
      restoreFocus();
      resolve(value);
    };
    dialog.addEventListener('cancel', (event) => { event.preventDefault(); finish(null); });
    dialog.addEventListener('click', async (event) => {
      const button = event.target.closest('button[data-action]');
      if (!button || !dialog.contains(button)) return;
      if (button.dataset.action === 'dialog-dismiss') { finish(null); return; }
      if (button.dataset.action !== 'dialog-button') return;
      const value = button.dataset.value;
      if (onAction) {
        button.disabled = true;
        let keep;
        try { keep = (await onAction(value, dialog)) === false; } finally { button.disabled = false; }
        if (keep) return;
      }
      finish(value);
    });
    dialog.showModal();
    keyboardScroll(dialog.querySelector('.dialog-body'));
    const first = dialog.querySelector('[autofocus]');
    if (first) first.focus();
  });
}

/** A body that scrolls is a Tab stop, so that the keys can scroll it (the arrows, PageDown). */
function keyboardScroll(body) {
  const update = () => {
    const scrolls = body.scrollHeight > body.clientHeight + 1;
    if (scrolls !== (body.tabIndex === 0)) {
      if (scrolls) body.tabIndex = 0; else body.removeAttribute('tabindex');
    }
  };
  update();
  new ResizeObserver(update).observe(body);
}

/** A yes/no question; resolves true only for the confirming button. */
export async function confirmDialog({ title, message, detail, confirmLabel = 'OK', danger = false }) {
  const body = [el('p', { class: 'dialog-message' }, message)];
  if (detail) body.push(el(typeof detail === 'string' ? 'p' : 'div', { class: 'dialog-detail' }, detail));
  const value = await openDialog({
    title,
    body,
    className: danger ? 'modal-danger' : '',
    actions: [
      { label: 'キャンセル', value: 'cancel', autofocus: danger },
      { label: confirmLabel, value: 'ok', kind: danger ? 'danger' : 'primary', autofocus: !danger },
    ],
  });
  return value === 'ok';
}

/** An inline message under a field: shown with text, cleared with null. */
export function fieldMessage(node, text) {
  node.textContent = text ?? '';
  node.hidden = !text;
}
