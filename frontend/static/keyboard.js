// Keyboard-first triage: arrows move the focus, Space previews in the page, Enter plays, 0-5
// set the stars, T edits tags, H hides (or restores), Delete asks to delete, I shows the
// details, R picks a random video, Ctrl+Space toggles the selection, / focuses the
// search, ? shows the keys from anywhere outside a text field (the Menu key and Shift+F10
// open the menu: context_menu.js). Keys typed into fields and dialogs are left alone.
import { isTypingTarget } from './dom.js';
import { openDialog } from './dialogs.js';
import { el } from './dom.js';
import { currentView, revealFocus } from './results.js';
import { runAction } from './selection_bar.js';
import { clearSelection, moveFocusTo, selectAllInView, toggleFocused } from './selection.js';
import { openPlayer } from './player.js';
import { focusedIndex, state } from './state.js';
import { closeDetail, detailOpen, openDetail } from './detail_panel.js';
import { pickRandom } from './random_pick.js';

export const KEYS = [
  ['← → ↑ ↓', 'フォーカスを移動（Shift で範囲選択、Ctrl で選択を保ったまま移動）'],
  ['Home / End', '先頭 / 末尾へ'],
  ['PageUp / PageDown', '1 画面ぶん移動'],
  ['Space', 'フォーカス中の動画をここで再生（Ctrl + Space で選択を切り替え）'],
  ['Ctrl + A', '表示中の動画をすべて選択'],
  ['Esc', '選択を解除（詳細を表示中はそれを閉じる）'],
  ['Enter', '再生（複数選択時はプレイリストで再生）'],
  ['0 〜 5', '評価（星の数）を設定'],
  ['T', 'タグを編集（複数選択時はタグを追加）'],
  ['H', '非表示にする（非表示リストではライブラリに戻す）'],
  ['I', '詳細を表示（←/→ で前後の動画、Esc で閉じる）'],
  ['R', '表示中の動画からランダムに 1 本'],
  ['Shift + F10 / メニューキー', '動画の操作メニュー'],
  ['Delete', 'ファイルを削除（確認あり）'],
  ['/', '検索欄へ移動'],
  ['?', 'このキー一覧を表示（入力欄の外ならどこからでも）'],
  ['F2', 'タグの階層で、フォーカス中のタグの名前を変更'],
];

export function showHelp() {
  const rows = KEYS.map(([keys, text]) => el('tr', {}, el('th', { scope: 'row' }, el('kbd', {}, keys)), el('td', {}, text)));
  return openDialog({
    title: 'キーボード操作',
    className: 'modal-help',
    body: el('table', { class: 'keys-table' }, el('tbody', {}, rows)),
    actions: [{ label: '閉じる', value: 'close', kind: 'primary', autofocus: true }],
  });
}

/** Keyboard moves put the page focus on the results, so that the focused card shows its ring. */
function focusResults() {
  const results = document.getElementById('results');
  if (document.activeElement !== results) results.focus({ preventScroll: true });
}

function move(delta, event) {
  const view = currentView();
  if (!view || state.visible.length === 0) return;
  focusResults();
  const at = focusedIndex();
  const index = at < 0 ? 0 : at + delta;
  moveFocusTo(index, { extend: event.shiftKey, keep: event.ctrlKey || event.metaKey });
  revealFocus();
}

function moveTo(index, event) {
  if (state.visible.length === 0) return;
  focusResults();
  moveFocusTo(index, { extend: event.shiftKey, keep: event.ctrlKey || event.metaKey });
  revealFocus();
}

/** "?" outside a field where it would be typed: a select's type-ahead has no use for it. */
function asksForHelp(event) {
  if (event.key !== '?' || event.ctrlKey || event.metaKey || event.altKey) return false;
  return !isTypingTarget(event.target) || event.target.tagName === 'SELECT';
}

/** Keys over the results (and anywhere outside fields and dialogs). */
function onKey(event) {
  if (event.defaultPrevented || event.isComposing) return;
  if (document.querySelector('dialog[open]')) return;
  if (asksForHelp(event)) { event.preventDefault(); showHelp(); return; }
  if (event.target.closest?.('.menu-root, .tag-tree, .splitter, .list-tools, .col-edge, .filters-more')) return;
  if (isTypingTarget(event.target)) {
    if (event.key === 'Escape' && event.target.id === 'search') {
      event.target.blur();
      document.getElementById('results').focus();
    }
    return;
  }
  const view = currentView();
  const cols = view?.columns() ?? 1;
  const mod = event.ctrlKey || event.metaKey;
  // Controls that use the arrows and Space themselves (a slider among them) keep them.
  const onButton = event.target.closest?.('button, a, select, input[type="range"]') != null;
  let handled = true;
  switch (event.key) {
    case 'ArrowRight': if (onButton) { handled = false; break; } move(state.view === 'grid' ? 1 : 0, event); break;
    case 'ArrowLeft': if (onButton) { handled = false; break; } move(state.view === 'grid' ? -1 : 0, event); break;
    case 'ArrowDown': if (onButton) { handled = false; break; } move(cols, event); break;
    case 'ArrowUp': if (onButton) { handled = false; break; } move(-cols, event); break;
    case 'PageDown': move(view?.pageItems() ?? 10, event); break;
    case 'PageUp': move(-(view?.pageItems() ?? 10), event); break;
    case 'Home': moveTo(0, event); break;
    case 'End': moveTo(state.visible.length - 1, event); break;
    case ' ': if (onButton) { handled = false; break; } if (mod) toggleFocused(); else openPlayer(state.focusId); break;
    case 'Enter': if (onButton) { handled = false; break; } runAction('play'); break;
    case 'Escape': if (detailOpen()) closeDetail(); else clearSelection(); break;
    case 'Delete': runAction('delete'); break;
    case '/': document.getElementById('search').focus(); break;
    default:
      handled = false;
      if (mod && event.key.toLowerCase() === 'a') { selectAllInView(); handled = true; }
      else if (mod || event.altKey) break;
      else if (/^[0-5]$/.test(event.key)) { runAction(`stars-${event.key}`); handled = true; }
      else if (event.key === 't' || event.key === 'T') { runAction('edit-tags'); handled = true; }
      else if (event.key === 'h' || event.key === 'H') { runAction('hide'); handled = true; }
      else if (event.key === 'i' || event.key === 'I') { openDetail(state.focusId); handled = true; }
      else if (event.key === 'r' || event.key === 'R') { pickRandom(); handled = true; }
  }
  if (handled) event.preventDefault();
}

export function initKeyboard() {
  document.addEventListener('keydown', onKey);
}
