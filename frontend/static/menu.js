// Drop-down menus of buttons: opened by their button, closed by Esc, a click outside or a choice;
// the arrow keys, Home and End move between the items.
import { el } from './dom.js';

let openMenu = null;

function close(menu, focusButton = false) {
  if (!menu) return;
  menu.list.hidden = true;
  menu.button.setAttribute('aria-expanded', 'false');
  if (focusButton) menu.button.focus();
  if (openMenu === menu) openMenu = null;
}

document.addEventListener('pointerdown', (event) => {
  if (openMenu && !openMenu.root.contains(event.target)) close(openMenu);
});

/**
 * items: [{label, action, disabled?, danger?} | 'separator']; onChoose(action) runs the choice.
 * Returns { root, setItems(items), button }.
 */
export function createMenu(label, onChoose, { title } = {}) {
  const button = el('button', { type: 'button', class: 'menu-button', 'aria-haspopup': 'menu', 'aria-expanded': 'false', title },
    el('span', {}, label), el('span', { class: 'caret', 'aria-hidden': 'true' }, '▾'));
  const list = el('div', { class: 'menu', role: 'menu', hidden: true });
  const root = el('div', { class: 'menu-root' }, button, list);
  const menu = { root, button, list };

  const items = () => [...list.querySelectorAll('[role="menuitem"]:not([disabled])')];

  button.addEventListener('click', () => {
    if (openMenu === menu) { close(menu); return; }
    close(openMenu);
    list.hidden = false;
    button.setAttribute('aria-expanded', 'true');
    openMenu = menu;
    items()[0]?.focus();
  });
  list.addEventListener('click', (event) => {
    const item = event.target.closest('[role="menuitem"]');
    if (!item || item.disabled) return;
    close(menu, true);
    onChoose(item.dataset.action);
  });
  root.addEventListener('keydown', (event) => {
    if (list.hidden) return;
    const all = items();
    const at = all.indexOf(document.activeElement);
    if (event.key === 'Escape') { event.preventDefault(); event.stopPropagation(); close(menu, true); }
    else if (event.key === 'ArrowDown') { event.preventDefault(); all[(at + 1) % all.length]?.focus(); }
    else if (event.key === 'ArrowUp') { event.preventDefault(); all[(at - 1 + all.length) % all.length]?.focus(); }
    else if (event.key === 'Home') { event.preventDefault(); all[0]?.focus(); }
    else if (event.key === 'End') { event.preventDefault(); all[all.length - 1]?.focus(); }
    else if (event.key === 'Tab') close(menu);
  });

  menu.setItems = (entries) => {
    list.replaceChildren(...entries.map((entry) => (entry === 'separator'
      ? el('div', { class: 'menu-separator', role: 'separator' })
      : el('button', {
        type: 'button', role: 'menuitem', class: entry.danger ? 'menu-item danger' : 'menu-item',
        dataset: { action: entry.action }, disabled: entry.disabled ? true : null,
      }, entry.label, entry.hint ? el('kbd', {}, entry.hint) : null))));
  };
  menu.setDisabled = (disabled) => { button.disabled = disabled; if (disabled) close(menu); };
  return menu;
}
