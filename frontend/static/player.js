// The preview player: an overlay with a <video> on the stream route, so that a video can be
// looked at without leaving the page. Keys while it is open: Space pauses, ←/→ seek 5 s
// (Shift: 30 s), ↑/↓ volume, F full screen, N/P the next or previous video of the view, Esc
// closes and gives the focus back to the video's card. The position is reported every 5 s
// and on close; a video with a resume point starts there, "最初から" one click away. When the
// browser cannot play the file (an error, or no frame within 5 s) the overlay says so and
// offers the system player.
import { playOne } from './actions.js';
import { api } from './api.js';
import { el } from './dom.js';
import { rememberFocus } from './focus_return.js';
import { formatDuration } from './format.js';
import { setFocus, setSelection, state } from './state.js';
import { reloadViews, viewOf } from './views.js';
import { attachSeekPreview } from './seek_preview.js';

const SAVE_EVERY_MS = 5000;
const FIRST_FRAME_MS = 5000;
const SEEK_S = 5;
const SEEK_LONG_S = 30;
const VOLUME_STEP = 0.1;

let player = null;   // the one overlay, built on first use

function build() {
  const video = el('video', { class: 'player-video', controls: '', autoplay: '', preload: 'auto', playsinline: '' });
  const title = el('div', { class: 'player-title' });
  const resume = el('div', { class: 'player-resume', hidden: '' },
    el('span', { class: 'player-resume-text' }),
    el('button', { type: 'button', dataset: { playerAction: 'restart' } }, '最初から'));
  const failure = el('div', { class: 'player-failure', hidden: '', role: 'alert' },
    el('p', {}, 'このファイルはブラウザでは再生できません。システムのプレーヤーで開いてください。'),
    el('button', { type: 'button', class: 'button-primary', dataset: { playerAction: 'system' } }, 'システムで再生'));
  const dialog = el('dialog', { class: 'player', 'aria-label': 'プレビュー再生', tabindex: '-1' },
    el('div', { class: 'player-head' },
      title,
      el('div', { class: 'player-head-actions' },
        el('button', { type: 'button', dataset: { playerAction: 'system' }, title: 'システムのプレーヤーで再生（再生回数に数えます）' }, 'システムで再生'),
        el('button', { type: 'button', class: 'player-close', dataset: { playerAction: 'close' }, 'aria-label': '閉じる (Esc)', title: '閉じる (Esc)' }, '×'))),
    el('div', { class: 'player-stage' }, video, failure),
    resume,
    el('div', { class: 'player-keys' }, 'Space 一時停止 · ←/→ 5秒 (Shift 30秒) · ↑/↓ 音量 · F 全画面 · N/P 次/前 · Esc 閉じる'));
  document.body.append(dialog);
  const p = { dialog, video, title, resume, failure, id: null, saver: null, frameWait: null, lastSaved: null };
  attachSeekPreview(video, () => p.id);
  dialog.addEventListener('click', (event) => {
    const action = event.target.closest('[data-player-action]')?.dataset.playerAction;
    if (action === 'close') closePlayer();
    else if (action === 'restart') { video.currentTime = 0; resume.hidden = true; video.play().catch(() => {}); }
    else if (action === 'system') { const id = p.id; closePlayer(); playOne(id); }
  });
  dialog.addEventListener('cancel', (event) => { event.preventDefault(); closePlayer(); });
  dialog.addEventListener('keydown', onKey);
  video.addEventListener('error', () => showFailure(p));
  video.addEventListener('loadeddata', () => { clearTimeout(p.frameWait); p.frameWait = null; });
  return p;
}

function showFailure(p) {
  clearTimeout(p.frameWait);
  p.frameWait = null;
  p.failure.hidden = false;
  p.video.classList.add('failed');
}

/** Reports where the player stands; nothing when the position is unknown or unchanged. */
function savePosition(p, { keepalive = false } = {}) {
  const { video } = p;
  if (p.id == null || !(video.duration > 0) || !Number.isFinite(video.duration)) return Promise.resolve();
  const position = video.currentTime;
  if (p.lastSaved === position) return Promise.resolve();
  p.lastSaved = position;
  return api.savePosition(p.id, position, video.duration, { keepalive }).catch(() => { /* the next report tries again */ });
}

function load(p, id) {
  const record = state.byId.get(id);
  p.id = id;
  p.lastSaved = null;
  p.failure.hidden = true;
  p.video.classList.remove('failed');
  p.title.textContent = record?.filename ?? `ID ${id}`;
  p.title.title = record?.file_path ?? '';
  const start = viewOf(id)?.position ?? null;
  p.resume.hidden = start == null;
  if (start != null) p.resume.querySelector('.player-resume-text').textContent = `${formatDuration(start)} から再開しました`;
  p.video.addEventListener('loadedmetadata', () => { if (start != null && p.id === id) p.video.currentTime = start; }, { once: true });
  p.video.src = api.streamUrl(id);
  clearTimeout(p.frameWait);
  p.frameWait = setTimeout(() => { if (p.id === id && p.video.readyState < 2) showFailure(p); }, FIRST_FRAME_MS);
}

/** Opens the overlay on the video of `id`. */
export function openPlayer(id) {
  if (id == null) return;
  player ??= build();
  const p = player;
  if (p.dialog.open) savePosition(p);
  load(p, id);
  if (!p.dialog.open) { p.restoreFocus = rememberFocus(); p.dialog.showModal(); }
  p.dialog.focus();
  clearInterval(p.saver);
  p.saver = setInterval(() => { if (!p.video.paused) savePosition(p); }, SAVE_EVERY_MS);
}

export function playerOpen() {
  return player?.dialog.open ?? false;
}

/** Closes the overlay, reports the position, and gives the focus back to the video's card. */
export function closePlayer() {
  const p = player;
  if (!p?.dialog.open) return;
  clearInterval(p.saver);
  clearTimeout(p.frameWait);
  const id = p.id;
  const saved = savePosition(p, { keepalive: true });
  p.video.pause();
  p.video.removeAttribute('src');
  p.video.load();
  p.id = null;
  p.dialog.close();
  // The focus goes back to the card of the video last shown (the player steps through videos),
  // else to what opened the player.
  if (id != null && state.byId.has(id)) {
    setFocus(id);
    document.getElementById('results').focus({ preventScroll: true });
  } else p.restoreFocus?.();
  saved.then(() => reloadViews());
}

function step(delta) {
  const p = player;
  const list = state.visible;
  const at = list.findIndex((r) => r.id === p.id);
  const next = list[at + delta];
  if (!next) return;
  setSelection([next.id], next.id);
  openPlayer(next.id);
}

function onKey(event) {
  if (event.isComposing || event.ctrlKey || event.metaKey || event.altKey) return;
  // The overlay's buttons keep Space for themselves.
  if (event.key === ' ' && event.target.closest?.('button')) return;
  const { video } = player;
  let handled = true;
  switch (event.key) {
    case ' ': if (video.paused) video.play().catch(() => {}); else video.pause(); break;
    case 'ArrowLeft': video.currentTime = Math.max(0, video.currentTime - (event.shiftKey ? SEEK_LONG_S : SEEK_S)); break;
    case 'ArrowRight': video.currentTime = Math.min(video.duration || 0, video.currentTime + (event.shiftKey ? SEEK_LONG_S : SEEK_S)); break;
    case 'ArrowUp': video.volume = Math.min(1, video.volume + VOLUME_STEP); break;
    case 'ArrowDown': video.volume = Math.max(0, video.volume - VOLUME_STEP); break;
    case 'f': case 'F':
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else video.requestFullscreen?.().catch(() => {});
      break;
    case 'n': case 'N': step(1); break;
    case 'p': case 'P': step(-1); break;
    case 'Escape': closePlayer(); break;
    default: handled = false;
  }
  if (handled) {
    event.preventDefault();
    event.stopPropagation();
  }
}
