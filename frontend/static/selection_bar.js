// The bar of actions on the selection (or, with nothing selected, on the focused video).
import * as actions from './actions.js';
import { el } from './dom.js';
import { formatCount } from './format.js';
import { createMenu } from './menu.js';
import { openPlayer } from './player.js';
import { clearSelection, selectAllInView } from './selection.js';
import { state, subscribe, targetCount, targetIds } from './state.js';
import { addTagToMany, editTagsOf, removeTagFromMany } from './tag_editor.js';
import { openDetail } from './detail_panel.js';
import { setWatched } from './watched_actions.js';

let parts = null;

/** Runs a named action on the current targets; shared with the keyboard. */
export function runAction(action, ids = targetIds()) {
  if (ids.length === 0) return undefined;
  switch (action) {
    case 'play': return actions.playMany(ids, 'playlist');
    case 'preview': return openPlayer(ids[0]);
    case 'play-windows': return actions.playMany(ids, 'windows');
    case 'reveal': return actions.reveal(ids[0]);
    case 'info': return openDetail(ids[0]);
    case 'mark-watched': return setWatched(ids, true);
    case 'mark-unwatched': return setWatched(ids, false);
    case 'edit-tags': return ids.length === 1 ? editTagsOf(ids[0]) : addTagToMany(ids);
    case 'add-tag': return addTagToMany(ids);
    case 'remove-tag': return removeTagFromMany(ids);
    case 'clear-auto-tags': return actions.clearAutoTags(ids);
    case 'clear-tags': return actions.clearAllTags(ids);
    case 'rebuild-fixed': return actions.rebuildThumbnails(ids, false);
    case 'rebuild-random': return actions.rebuildThumbnails(ids, true);
    case 'hide': return state.showIgnored ? actions.restore(ids) : actions.hide(ids);
    case 'restore': return actions.restore(ids);
    case 'unregister': return actions.unregister(ids);
    case 'delete': return actions.deleteFiles(ids);
    default:
      if (action.startsWith('stars-')) return actions.setStars(ids, Number(action.slice(6)));
      return undefined;
  }
}

function build() {
  const bar = document.getElementById('selection-bar');
  const choose = (action) => runAction(action);
  const count = el('span', { class: 'selection-count', 'aria-live': 'polite' });
  const selectAll = el('button', { type: 'button', dataset: { action: 'select-all' }, title: 'すべて選択 (Ctrl+A)' }, 'すべて選択');
  const clear = el('button', { type: 'button', dataset: { action: 'select-none' }, title: '選択を解除 (Esc)' }, '選択解除');
  const play = createMenu('再生', choose);
  play.setItems([
    { label: 'プレイリストで再生', action: 'play', hint: 'Enter' },
    { label: '1 本ずつ別のウィンドウで再生', action: 'play-windows' },
    'separator',
    { label: 'ここで再生（最初の 1 本）', action: 'preview', hint: 'Space' },
  ]);
  const stars = createMenu('評価', choose);
  stars.setItems([5, 4, 3, 2, 1].map((n) => ({ label: `${'★'.repeat(n)}${'☆'.repeat(5 - n)}`, action: `stars-${n}`, hint: String(n) }))
    .concat(['separator', { label: '評価を外す', action: 'stars-0', hint: '0' }]));
  const tags = createMenu('タグ', choose);
  const thumbs = createMenu('サムネイル', choose);
  thumbs.setItems([
    { label: '固定位置で再生成', action: 'rebuild-fixed' },
    { label: 'ランダム位置で再生成', action: 'rebuild-random' },
  ]);
  const hide = el('button', { type: 'button', dataset: { action: 'hide' } });
  const more = createMenu('その他', choose);
  bar.replaceChildren(count, selectAll, clear, el('span', { class: 'bar-divider', 'aria-hidden': 'true' }),
    play.root, stars.root, tags.root, thumbs.root, hide, more.root);
  bar.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action]');
    if (!button || button.closest('.menu-root')) return;
    if (button.dataset.action === 'select-all') selectAllInView();
    else if (button.dataset.action === 'select-none') clearSelection();
    else if (button.dataset.action === 'hide') runAction('hide');
  });
  return { count, selectAll, clear, play, stars, tags, thumbs, hide, more };
}

function render() {
  parts ??= build();
  const targets = targetCount();
  const selected = state.selection.size;
  const none = targets === 0;
  parts.count.textContent = selected > 0 ? `${formatCount(selected)} 件を選択中` : none ? '選択なし' : 'フォーカス中の動画';
  parts.selectAll.disabled = state.visible.length === 0;
  parts.clear.disabled = selected === 0;
  for (const menu of [parts.play, parts.stars, parts.tags, parts.thumbs, parts.more]) menu.setDisabled(none);
  parts.hide.disabled = none;
  parts.hide.textContent = state.showIgnored ? 'ライブラリに戻す' : '非表示にする';
  parts.hide.title = state.showIgnored ? 'ライブラリに戻す (H)' : '非表示にする (H)';
  parts.tags.setItems([
    { label: 'タグを編集…', action: 'edit-tags', hint: 'T', disabled: targets !== 1 },
    { label: 'タグを追加…', action: 'add-tag' },
    { label: 'タグを外す…', action: 'remove-tag' },
    'separator',
    { label: '自動タグ（人物_）を消去…', action: 'clear-auto-tags' },
    { label: 'すべてのタグを消去…', action: 'clear-tags', danger: true },
  ]);
  parts.more.setItems([
    { label: 'フォルダを開く', action: 'reveal', disabled: targets !== 1 },
    { label: '詳細', action: 'info', hint: 'I', disabled: targets !== 1 },
    'separator',
    { label: '視聴済みにする', action: 'mark-watched', disabled: state.showIgnored },
    { label: '未視聴にする', action: 'mark-unwatched', disabled: state.showIgnored },
    'separator',
    { label: '登録を解除…', action: 'unregister', danger: true },
    { label: 'ファイルを削除…', action: 'delete', danger: true, hint: 'Del' },
  ]);
}

export function initSelectionBar() {
  subscribe('selection', render);
  subscribe('focus', render);
  subscribe('view', render);
  subscribe('mode', render);
  render();
}
