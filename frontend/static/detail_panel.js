// One video's whole story in a panel beside the results: its file, its details, its history
// in both players, the five frames large (a click plays from that frame), its tags (edited in
// place), its stars and its actions. ←/→ go to the previous/next video of the view without
// closing; Esc closes and gives the focus back to the video's card. The panel follows the
// focused video while it is open, and closes when its video leaves the listing with nothing
// focused after it.
import { saveTags, setStars } from './actions.js';
import { folderOf } from './catalogue.js';
import { el, setText } from './dom.js';
import { emptyFind } from './find_filter.js';
import { formatCount, formatDateTime, formatDuration, formatSize, starsLabel } from './format.js';
import { frameTimes } from './frame_times.js';
import { mediaOf, resolutionText } from './media_info.js';
import { openPlayerAt } from './player.js';
import { revealFocus } from './results.js';
import { runAction } from './selection_bar.js';
import { starsOfClick } from './stars.js';
import { setFocus, setSelection, setViewOptions, state, subscribe } from './state.js';
import { createTagEditor } from './tag_editor.js';
import { frameUrl, FRAME_COUNT } from './thumbs.js';
import { guarded, toast } from './toast.js';
import { viewOf } from './views.js';
import { watchState, watchStateLabel } from './watch_state.js';

let panel = null;    // the one panel, built on first use

function build() {
  const title = el('h2', { class: 'detail-title', id: 'detail-title' });
  const position = el('span', { class: 'detail-position', 'aria-live': 'polite' });
  const head = el('div', { class: 'detail-head' },
    title,
    el('div', { class: 'detail-head-actions' },
      position,
      el('button', { type: 'button', class: 'icon-button', dataset: { detailAction: 'prev' }, 'aria-label': '前の動画 (←)', title: '前の動画 (←)' }, '‹'),
      el('button', { type: 'button', class: 'icon-button', dataset: { detailAction: 'next' }, 'aria-label': '次の動画 (→)', title: '次の動画 (→)' }, '›'),
      el('button', { type: 'button', class: 'icon-button', dataset: { detailAction: 'close' }, 'aria-label': '閉じる (Esc)', title: '閉じる (Esc)' }, '×')));
  const body = el('div', { class: 'detail-body' });
  const root = el('section', { class: 'detail-panel', id: 'detail-panel', role: 'dialog', 'aria-modal': 'false', 'aria-labelledby': title.id, tabindex: '-1', hidden: '' },
    head, body);
  document.body.append(root);
  const p = { root, title, position, body, id: null, parts: null };
  root.addEventListener('click', (event) => onClick(p, event));
  root.addEventListener('keydown', (event) => onKey(p, event));
  return p;
}

/** A term and its value in the facts list; the value may be nodes. */
function fact(term, value, key) {
  return [el('dt', {}, term), el('dd', { dataset: { fact: key } }, value)];
}

const orDash = (text) => (text === '' || text == null ? '—' : String(text));

/** The facts that change while the panel shows a video (its stars, plays and views). */
function renderLive(p, record) {
  const { parts } = p;
  const view = viewOf(record.id);
  const stars = Math.max(0, Math.min(5, Math.trunc(Number(record.star_count) || 0)));
  parts.stars.dataset.count = String(stars);
  parts.stars.setAttribute('aria-label', `評価: ${starsLabel(stars)}`);
  [...parts.stars.children].forEach((button, i) => {
    const on = i < stars;
    setText(button, on ? '★' : '☆');
    button.classList.toggle('on', on);
    button.setAttribute('aria-pressed', String(i + 1 === stars));
  });
  setText(parts.plays, formatCount(record.play_count ?? 0));
  setText(parts.played, record.play_count > 0 ? formatDateTime(record.last_accessed) : '—');
  setText(parts.watched, watchStateLabel(watchState(view)) + (view?.watch_count > 0 ? `（ページで ${formatCount(view.watch_count)} 回）` : ''));
  setText(parts.resume, view?.position != null ? formatDuration(view.position) : '—');
  setText(parts.hide, state.showIgnored ? 'ライブラリに戻す' : '非表示');
}

function renderFrames(record) {
  const times = frameTimes(record.duration, mediaOf(record.id)?.fps);
  return Array.from({ length: FRAME_COUNT }, (_, i) => {
    const url = frameUrl(record, i + 1);
    const time = formatDuration(times[i]).replace('--:--', '0:00');
    return el('button', {
      type: 'button', class: 'detail-frame', dataset: { detailAction: 'frame', time: String(times[i]) },
      'aria-label': `${time} から再生`, title: `${time} から再生`,
    }, url ? el('img', { src: url, alt: '', loading: 'lazy', draggable: 'false' }) : el('span', { class: 'detail-frame-none', 'aria-hidden': 'true' }),
    el('span', { class: 'detail-frame-time', 'aria-hidden': 'true' }, time));
  });
}

function render(p, id) {
  const record = state.byId.get(id);
  if (!record) { close(p, false); return; }
  if (p.id !== id) p.body.scrollTop = 0;
  p.id = id;
  const media = mediaOf(id);
  const folder = folderOf(record.file_path);
  setText(p.title, record.filename ?? `ID ${id}`);
  p.title.title = record.file_path ?? '';
  const at = state.visible.findIndex((r) => r.id === id);
  setText(p.position, at >= 0 ? `${formatCount(at + 1)} / ${formatCount(state.visible.length)}` : '');
  const stars = el('div', { class: 'detail-stars', role: 'group' },
    [1, 2, 3, 4, 5].map((n) => el('button', { type: 'button', class: 'star', dataset: { star: String(n), detailAction: 'stars' }, 'aria-label': `評価 ${n}`, title: `評価 ${n}` })));
  const editor = createTagEditor(record);
  const parts = {
    stars,
    editor,
    plays: el('span'), played: el('span'), watched: el('span'), resume: el('span'),
    hide: el('button', { type: 'button', dataset: { detailAction: 'hide' } }),
  };
  p.parts = parts;
  const bitRate = media?.bit_rate ? `${(media.bit_rate / 1e6).toFixed(1)} Mbps` : '';
  p.body.replaceChildren(
    el('div', { class: 'detail-frames', role: 'group', 'aria-label': 'フレーム（押すとその位置から再生）' }, renderFrames(record)),
    el('div', { class: 'detail-actions', role: 'group', 'aria-label': '操作' },
      el('button', { type: 'button', class: 'button-primary', dataset: { detailAction: 'preview' } }, 'ここで再生'),
      el('button', { type: 'button', dataset: { detailAction: 'play' } }, 'システムで再生'),
      el('button', { type: 'button', dataset: { detailAction: 'reveal' } }, 'フォルダを開く'),
      parts.hide,
      el('button', { type: 'button', class: 'button-danger-quiet', dataset: { detailAction: 'delete' } }, '削除')),
    el('div', { class: 'detail-row' }, el('span', { class: 'detail-label' }, '評価'), stars),
    el('dl', { class: 'detail-facts' },
      fact('パス', [el('span', { class: 'detail-path' }, record.file_path ?? ''),
        el('button', { type: 'button', class: 'detail-copy', dataset: { detailAction: 'copy-path' }, 'aria-label': 'パスをコピー', title: 'パスをコピー' }, 'コピー')], 'path'),
      fact('フォルダ', folder ? el('button', { type: 'button', class: 'link-button', dataset: { detailAction: 'folder', folder }, title: 'このフォルダ（その下も含む）で絞り込む' }, folder) : '—', 'folder'),
      fact('サイズ', record.file_size > 0 ? `${formatSize(record.file_size)}（${formatCount(Math.round(record.file_size))} バイト）` : '—', 'size'),
      fact('長さ', formatDuration(record.duration), 'duration'),
      fact('解像度', resolutionText(media), 'resolution'),
      fact('コーデック', orDash(media?.codec), 'codec'),
      fact('フレームレート', media?.fps ? `${Number(media.fps.toFixed(3))} fps` : '—', 'fps'),
      fact('ビットレート', orDash(bitRate), 'bit-rate'),
      fact('追加日', formatDateTime(record.added_at), 'added'),
      fact('更新日', formatDateTime(record.file_mtime), 'modified'),
      fact('再生回数', parts.plays, 'plays'),
      fact('最終再生', parts.played, 'played'),
      fact('視聴', parts.watched, 'watched'),
      fact('再開位置', parts.resume, 'resume')),
    el('div', { class: 'detail-tags' },
      el('h3', { class: 'detail-subtitle' }, 'タグ'),
      ...editor.nodes,
      el('div', { class: 'detail-tags-actions' }, el('button', { type: 'button', dataset: { detailAction: 'save-tags' } }, 'タグを保存'))));
  renderLive(p, record);
}

/** Writes text to the clipboard; where the page may not (no permission), through a selection. */
async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const area = el('textarea', { class: 'visually-hidden', readonly: '' });
    area.value = text;
    document.body.append(area);
    area.select();
    const done = document.execCommand('copy');
    area.remove();
    return done;
  }
}

/** Moves to the video `delta` places away in the view; nothing past either end. */
function step(p, delta) {
  const at = state.visible.findIndex((r) => r.id === p.id);
  const next = at < 0 ? null : state.visible[at + delta];
  if (!next) return;
  setSelection([next.id], next.id);
  setFocus(next.id);
  revealFocus();
  render(p, next.id);
}

async function onClick(p, event) {
  const button = event.target.closest('[data-detail-action]');
  if (!button || p.id == null) return;
  const id = p.id;
  const record = state.byId.get(id);
  switch (button.dataset.detailAction) {
    case 'close': close(p); break;
    case 'prev': step(p, -1); break;
    case 'next': step(p, 1); break;
    case 'frame': openPlayerAt(id, Number(button.dataset.time) || 0); break;
    case 'preview': runAction('preview', [id]); break;
    case 'play': runAction('play', [id]); break;
    case 'reveal': runAction('reveal', [id]); break;
    case 'hide': runAction('hide', [id]); break;
    case 'delete': runAction('delete', [id]); break;
    case 'stars': { const value = starsOfClick(button); if (value != null) setStars([id], value); break; }
    case 'copy-path':
      if (record?.file_path && await copyText(record.file_path)) toast('パスをコピーしました', 'info');
      else toast('パスをコピーできませんでした', 'error');
      break;
    case 'folder':
      setViewOptions({ find: { ...(state.find ?? emptyFind()), folder: button.dataset.folder } });
      break;
    case 'save-tags': {
      const { editor } = p.parts;
      if (!editor.addPending()) return;
      const saved = await guarded(async () => { await saveTags(id, editor.text()); return true; });
      if (saved && p.id === id) render(p, id);
      break;
    }
    default: break;
  }
}

function onKey(p, event) {
  // Keys inside the panel are the panel's: the results' shortcuts do not reach through it.
  event.stopPropagation();
  if (event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return;
  const typing = event.target.matches?.('input, textarea, select');
  if (event.key === 'Escape') { event.preventDefault(); close(p); }
  else if (!typing && event.key === 'ArrowLeft') { event.preventDefault(); step(p, -1); }
  else if (!typing && event.key === 'ArrowRight') { event.preventDefault(); step(p, 1); }
}

function close(p, giveFocusBack = true) {
  if (p.root.hidden) return;
  const id = p.id;
  p.root.hidden = true;
  p.id = null;
  p.parts = null;
  p.body.replaceChildren();
  document.body.classList.remove('detail-open');
  if (giveFocusBack && id != null && state.byId.has(id)) {
    setFocus(id);
    revealFocus();
    document.getElementById('results').focus({ preventScroll: true });
  }
}

/** Keeps the panel between the top bar and the task bar, whatever their heights. */
function placePanel(p) {
  const top = document.querySelector('.topbar')?.getBoundingClientRect().bottom ?? 48;
  const dock = document.getElementById('task-dock')?.getBoundingClientRect().top ?? window.innerHeight;
  p.root.style.setProperty('--detail-top', `${Math.round(top + 8)}px`);
  p.root.style.setProperty('--detail-bottom', `${Math.round(Math.max(8, window.innerHeight - dock + 8))}px`);
}

/** Opens the panel on the video of `id` (or shows that video in the open panel). */
export function openDetail(id) {
  if (id == null || !state.byId.has(id)) return;
  panel ??= build();
  const p = panel;
  setFocus(id);
  render(p, id);
  if (p.root.hidden) {
    p.root.hidden = false;
    document.body.classList.add('detail-open');
    placePanel(p);
    revealFocus();
  }
  // Set only once the panel has a box again: a hidden panel keeps the place it was left at.
  p.body.scrollTop = 0;
  p.root.focus({ preventScroll: true });
}

export function detailOpen() {
  return panel != null && !panel.root.hidden;
}

export function closeDetail() {
  if (panel) close(panel);
}

/** The open panel keeps up with the page: the focused video, its changed record, its views. */
export function initDetailPanel() {
  const follow = () => {
    const p = panel;
    if (!p || p.root.hidden || p.id == null) return;
    if (!state.byId.has(p.id)) {
      if (state.focusId != null && state.byId.has(state.focusId)) render(p, state.focusId);
      else close(p, false);
      return;
    }
    if (state.focusId != null && state.focusId !== p.id) { render(p, state.focusId); return; }
    const record = state.byId.get(p.id);
    renderLive(p, record);
    const at = state.visible.findIndex((r) => r.id === p.id);
    setText(p.position, at >= 0 ? `${formatCount(at + 1)} / ${formatCount(state.visible.length)}` : '');
  };
  subscribe('focus', follow);
  subscribe('view', follow);
  subscribe('media', follow);
  subscribe('mode', () => { if (panel) close(panel, false); });
  const replace = () => { if (panel && !panel.root.hidden) placePanel(panel); };
  window.addEventListener('resize', replace);
  const dock = document.getElementById('task-dock');
  if (dock) new ResizeObserver(replace).observe(dock);
}
