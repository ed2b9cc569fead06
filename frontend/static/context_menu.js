// The menu of a card or list row: right-click, or the Menu key or Shift+F10 on the focused one.
// It acts on the selection when the video is part of it, else on that one video, through the
// selection bar's own actions. It opens inside the window, closes on Esc, a click outside, a
// scroll or a choice, and is used by keyboard as a menu is (↑/↓, Home/End, Enter; ←/→ along
// the row of stars), the focus going back to the results when it closes.
import { el } from './dom.js';
import { formatCount } from './format.js';
import { placeInside } from './placement.js';
import { runAction } from './selection_bar.js';
import { setFocus, state, targetIds } from './state.js';
import { allWatched } from './watched_actions.js';

let menu = null;    // { root, ids } while open

/** The videos the menu of video `id` acts on: the selection holding it, else that video alone. */
function idsFor(id) {
  return state.selection.has(id) ? targetIds() : [id];
}

function item(label, action, { disabled = false, danger = false, hint } = {}) {
  return el('button', {
    type: 'button', role: 'menuitem', class: danger ? 'menu-item danger' : 'menu-item',
    dataset: { action }, disabled: disabled ? true : null, tabindex: '-1',
  }, label, hint ? el('kbd', {}, hint) : null);
}

function starsRow(ids) {
  const one = ids.length === 1 ? Math.max(0, Math.min(5, state.byId.get(ids[0])?.star_count ?? 0)) : -1;
  return el('div', { class: 'context-stars', role: 'group', 'aria-label': '評価' },
    [0, 1, 2, 3, 4, 5].map((n) => el('button', {
      type: 'button', role: 'menuitemradio', class: 'menu-item context-star',
      dataset: { action: `stars-${n}` }, 'aria-checked': String(n === one), tabindex: '-1',
      'aria-label': n === 0 ? '評価なし' : `評価 ${n}`, title: n === 0 ? '評価を外す (0)' : `評価 ${n} (${n})`,
    }, n === 0 ? '0' : `★${n}`)));
}

function entries(ids) {
  const many = ids.length > 1;
  const watched = allWatched(ids);
  return [
    el('div', { class: 'context-head', 'aria-hidden': 'true' },
      many ? `${formatCount(ids.length)} 件の動画` : (state.byId.get(ids[0])?.filename ?? '')),
    item(many ? 'ここで再生（最初の 1 本）' : 'ここで再生', 'preview', { hint: 'Space' }),
    item(many ? 'システムで再生（プレイリスト）' : 'システムで再生', 'play', { hint: 'Enter' }),
    item('詳細', 'info', { hint: 'I', disabled: many }),
    el('div', { class: 'menu-separator', role: 'separator' }),
    el('div', { class: 'context-label', 'aria-hidden': 'true' }, '評価'),
    starsRow(ids),
    item(many ? 'タグを追加…' : 'タグを編集…', 'edit-tags', { hint: 'T' }),
    // The server keeps no watched state for hidden videos.
    watched ? item('未視聴にする', 'mark-unwatched', { disabled: state.showIgnored }) : item('視聴済みにする', 'mark-watched', { disabled: state.showIgnored }),
    el('div', { class: 'menu-separator', role: 'separator' }),
    item('フォルダを開く', 'reveal', { disabled: many }),
    item(state.showIgnored ? 'ライブラリに戻す' : '非表示', 'hide', { hint: 'H' }),
    item('削除…', 'delete', { danger: true, hint: 'Del' }),
  ];
}

const items = () => [...menu.root.querySelectorAll('[role^="menuitem"]:not([disabled])')];

function closeMenu(focusBack = true) {
  if (!menu) return;
  menu.root.remove();
  menu = null;
  if (focusBack) document.getElementById('results').focus({ preventScroll: true });
}

function choose(action) {
  const { ids } = menu;
  closeMenu();
  runAction(action, ids);
}

function onMenuKey(event) {
  event.stopPropagation();
  const all = items();
  const at = all.indexOf(document.activeElement);
  const go = (index) => all[(index + all.length) % all.length]?.focus();
  const inStars = document.activeElement?.closest('.context-stars') != null;
  let handled = true;
  switch (event.key) {
    case 'Escape': closeMenu(); break;
    case 'ArrowDown': go(inStars ? all.indexOf(all.findLast((b) => b.closest('.context-stars'))) + 1 : at + 1); break;
    case 'ArrowUp': go(inStars ? all.indexOf(all.find((b) => b.closest('.context-stars'))) - 1 : at - 1); break;
    case 'ArrowRight': if (inStars) go(at + 1); break;
    case 'ArrowLeft': if (inStars) go(at - 1); break;
    case 'Home': go(0); break;
    case 'End': go(all.length - 1); break;
    case 'Tab': closeMenu(); break;
    default: handled = false;
  }
  if (handled) event.preventDefault();
}

/** Opens the menu for video `id` at a point of the window (clientX, clientY). */
export function openContextMenu(id, point) {
  closeMenu(false);
  if (id == null || !state.byId.has(id)) return;
  const ids = idsFor(id);
  if (!state.selection.has(id)) setFocus(id);
  const root = el('div', { class: 'menu context-menu', role: 'menu', 'aria-label': '動画の操作', tabindex: '-1' }, entries(ids));
  root.style.visibility = 'hidden';
  document.body.append(root);
  const box = root.getBoundingClientRect();
  const place = placeInside(point, { width: box.width, height: box.height }, { width: window.innerWidth, height: window.innerHeight });
  root.style.left = `${place.left}px`;
  root.style.top = `${place.top}px`;
  root.style.visibility = '';
  root.addEventListener('keydown', onMenuKey);
  root.addEventListener('click', (event) => {
    const button = event.target.closest('[role^="menuitem"]');
    if (button && !button.disabled) choose(button.dataset.action);
  });
  menu = { root, ids };
  items()[0]?.focus();
}

export function contextMenuOpen() {
  return menu != null;
}

function videoOf(target) {
  const itemNode = target.closest?.('#results .card, #results .list-row');
  return itemNode ? Number(itemNode.dataset.id) : null;
}

/** The focused video's card or row, for a menu opened from the keyboard: its middle, or the results' corner. */
function pointOfFocused() {
  const node = state.focusId != null ? document.getElementById(`video-${state.focusId}`) : null;
  const box = (node && !node.closest('[hidden]') ? node : document.getElementById('results')).getBoundingClientRect();
  return { x: Math.round(box.left + Math.min(box.width / 2, 40)), y: Math.round(box.top + Math.min(box.height / 2, 40)) };
}

export function initContextMenu() {
  const results = document.getElementById('results');
  // The pointer's menu; the keys' menu comes from the keydown below, which keeps the
  // browser's own contextmenu event from following it.
  results.addEventListener('contextmenu', (event) => {
    const id = videoOf(event.target);
    if (id == null) return;
    event.preventDefault();
    openContextMenu(id, { x: event.clientX, y: event.clientY });
  });
  results.addEventListener('keydown', (event) => {
    const menuKey = event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey);
    if (!menuKey || state.focusId == null) return;
    event.preventDefault();   // no second menu from the browser's own contextmenu event
    openContextMenu(state.focusId, pointOfFocused());
  });
  document.addEventListener('pointerdown', (event) => {
    if (menu && !menu.root.contains(event.target)) closeMenu(false);
  }, true);
  window.addEventListener('blur', () => closeMenu(false));
  window.addEventListener('resize', () => closeMenu(false));
  results.addEventListener('scroll', () => closeMenu(false), { passive: true });
}
