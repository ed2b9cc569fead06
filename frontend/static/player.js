// The preview player: an overlay with a <video> on the stream route, so that a video can be
// looked at without leaving the page. Keys while it is open: Space pauses, ←/→ seek 5 s
// (Shift: 30 s), ↑/↓ volume, F full screen, N/P the next or previous video of the view, Esc
// closes and gives the focus back to the video's card. The position is reported every 5 s
// and on close; a video with a resume point starts there, "最初から" one click away. When the
// browser cannot play the file as it lies (an error, or no frame within 5 s) the player asks
// the server for it remuxed into MP4 (a TS, AVI or MKV of a codec the browser decodes); only
// when that fails too does the overlay say so and offer the system player.
//
// A remuxed video's own clock starts at the remux's start (a seek starts a new remux there),
// so the player keeps the file time of that start as an offset: what it shows, seeks to and
// saves is always the file's own time.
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
  const note = el('div', { class: 'player-note', hidden: '' }, '音声はこのブラウザで再生できないため省略しています。');
  // The remuxed video's own bar, in the file's time (the browser's would count from the remux's start).
  const toggle = el('button', { type: 'button', class: 'player-toggle', dataset: { playerAction: 'toggle' }, 'aria-label': '再生/一時停止' }, '❚❚');
  const seek = el('input', { type: 'range', class: 'player-seek', min: '0', max: '0', step: '0.1', value: '0', 'aria-label': '再生位置' });
  const clock = el('span', { class: 'player-clock' }, '0:00');
  const bar = el('div', { class: 'player-bar', hidden: '' }, toggle, seek, clock);
  const dialog = el('dialog', { class: 'player', 'aria-label': 'プレビュー再生', tabindex: '-1' },
    el('div', { class: 'player-head' },
      title,
      el('div', { class: 'player-head-actions' },
        el('button', { type: 'button', dataset: { playerAction: 'system' }, title: 'システムのプレーヤーで再生（再生回数に数えます）' }, 'システムで再生'),
        el('button', { type: 'button', class: 'player-close', dataset: { playerAction: 'close' }, 'aria-label': '閉じる (Esc)', title: '閉じる (Esc)' }, '×'))),
    el('div', { class: 'player-stage' }, video, failure),
    bar,
    note,
    resume,
    el('div', { class: 'player-keys' }, 'Space 一時停止 · ←/→ 5秒 (Shift 30秒) · ↑/↓ 音量 · F 全画面 · N/P 次/前 · Esc 閉じる'));
  document.body.append(dialog);
  const p = {
    dialog, video, title, resume, failure, note, bar, toggle, seek, clock,
    id: null, saver: null, frameWait: null, lastSaved: null,
    // 'direct': the file as it lies; 'remux': the server's MP4 of it, whose time 0 is the
    // file's `offset`. `attempt` tells a reply or timer of an earlier load from the current one.
    mode: 'direct', offset: 0, pendingAt: null, attempt: 0, holdPaused: false, retries: 0,
  };
  // The strip's preview follows the browser's own seek bar, which a remuxed video does not show.
  attachSeekPreview(video, () => (p.mode === 'remux' ? null : p.id));
  dialog.addEventListener('click', (event) => {
    const action = event.target.closest('[data-player-action]')?.dataset.playerAction;
    if (action === 'close') closePlayer();
    else if (action === 'restart') { resume.hidden = true; seekTo(p, 0); video.play().catch(() => {}); }
    else if (action === 'system') { const id = p.id; closePlayer(); playOne(id); }
    else if (action === 'toggle') togglePause(video);
  });
  dialog.addEventListener('cancel', (event) => { event.preventDefault(); closePlayer(); });
  dialog.addEventListener('keydown', onKey);
  video.addEventListener('error', () => failed(p));
  video.addEventListener('loadeddata', () => {
    clearTimeout(p.frameWait);
    p.frameWait = null;
    p.retries = 0;
    p.pendingAt = null;
    if (p.holdPaused) video.pause();
    p.holdPaused = false;
  });
  for (const type of ['timeupdate', 'durationchange', 'play', 'pause']) video.addEventListener(type, () => showClock(p));
  seek.addEventListener('input', () => { clock.textContent = clockText(Number(seek.value), fileDuration(p)); });
  seek.addEventListener('change', () => seekTo(p, Number(seek.value)));
  return p;
}

function showFailure(p) {
  clearTimeout(p.frameWait);
  p.frameWait = null;
  p.failure.hidden = false;
  p.video.classList.add('failed');
  p.bar.hidden = true;
}

/** The player's time in the file's own clock. */
function fileTime(p) {
  if (p.mode !== 'remux') return p.video.currentTime;
  // While a remux is being started, the time it was asked for: keys pressed meanwhile add to it.
  return p.pendingAt ?? p.offset + p.video.currentTime;
}

/** The file's length: the catalogue's where it knows it (a remuxed stream tells none of its own). */
function fileDuration(p) {
  const { video } = p;
  if (p.mode === 'direct') return Number.isFinite(video.duration) ? video.duration : 0;
  const known = Number(state.byId.get(p.id)?.duration) || 0;
  if (known > 0) return known;
  return Number.isFinite(video.duration) && video.duration > 0 ? p.offset + video.duration : 0;
}

function clockText(at, duration) {
  const part = (seconds) => {
    const t = Math.max(0, Math.floor(seconds));
    const h = Math.floor(t / 3600);
    const m = Math.floor((t % 3600) / 60);
    const ss = String(t % 60).padStart(2, '0');
    return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${ss}` : `${m}:${ss}`;
  };
  return duration > 0 ? `${part(at)} / ${part(duration)}` : part(at);
}

function showClock(p) {
  if (p.mode !== 'remux') return;
  const duration = fileDuration(p);
  p.seek.max = String(duration > 0 ? duration : Math.max(1, fileTime(p)));
  if (document.activeElement !== p.seek) p.seek.value = String(fileTime(p));
  p.clock.textContent = clockText(fileTime(p), duration);
  p.toggle.textContent = p.video.paused ? '▶' : '❚❚';
}

function togglePause(video) {
  if (video.paused) video.play().catch(() => {});
  else video.pause();
}

/** A failure of what the <video> plays: the direct stream falls back to the remux; a remux that had played starts again where it stood. */
function failed(p) {
  if (p.id == null || !p.video.getAttribute('src')) return;
  if (p.mode === 'direct') startRemux(p, p.video.currentTime > 0 ? p.video.currentTime : p.startAt ?? 0);
  else if (p.video.readyState >= 1 && p.retries < 2) { p.retries += 1; startRemux(p, fileTime(p)); }
  else showFailure(p);
}

/** Waits up to 5 s for the first frame of this attempt; `miss` runs when none came. */
function watchFirstFrame(p, attempt, miss) {
  clearTimeout(p.frameWait);
  p.frameWait = setTimeout(() => { if (p.attempt === attempt && p.video.readyState < 2) miss(); }, FIRST_FRAME_MS);
}

/** Plays the file remuxed from `at` seconds of its own time (the keyframe at or before it). */
function startRemux(p, at) {
  const id = p.id;
  const attempt = ++p.attempt;
  if (p.pendingAt == null) p.holdPaused = p.video.paused && p.video.readyState >= 2;
  p.mode = 'remux';
  p.pendingAt = at;
  clearTimeout(p.frameWait);
  p.frameWait = null;
  api.remuxInfo(id, at).then((info) => {
    if (p.attempt !== attempt || p.id !== id) return;
    p.offset = info.start;
    p.note.hidden = !info.audioDropped;
    p.failure.hidden = true;
    p.video.classList.remove('failed');
    p.video.controls = false;
    p.bar.hidden = false;
    p.video.src = api.remuxUrl(id, at);
    p.video.play().catch(() => {});
    showClock(p);
    watchFirstFrame(p, attempt, () => showFailure(p));
  }).catch(() => { if (p.attempt === attempt && p.id === id) showFailure(p); });
}

/** Moves to `at` seconds of the file: within the stream as it plays, or by a new remux there. */
function seekTo(p, at) {
  const duration = fileDuration(p);
  const target = Math.max(0, duration > 0 ? Math.min(duration, at) : at);
  if (p.mode === 'remux') startRemux(p, target);
  else p.video.currentTime = target;
}

/** Reports where the player stands; nothing when the position is unknown or unchanged. */
function savePosition(p, { keepalive = false } = {}) {
  const duration = fileDuration(p);
  if (p.id == null || !(duration > 0) || !Number.isFinite(duration)) return Promise.resolve();
  const position = Math.min(duration, fileTime(p));
  if (p.lastSaved === position) return Promise.resolve();
  p.lastSaved = position;
  return api.savePosition(p.id, position, duration, { keepalive }).catch(() => { /* the next report tries again */ });
}

/** Loads the video of `id` from `at` seconds of the file, or (null) from its resume point. */
function load(p, id, at = null) {
  const record = state.byId.get(id);
  p.id = id;
  p.lastSaved = null;
  p.failure.hidden = true;
  p.note.hidden = true;
  p.bar.hidden = true;
  p.video.classList.remove('failed');
  p.video.controls = true;
  p.mode = 'direct';
  p.offset = 0;
  p.pendingAt = null;
  p.retries = 0;
  p.holdPaused = false;
  const attempt = ++p.attempt;
  p.title.textContent = record?.filename ?? `ID ${id}`;
  p.title.title = record?.file_path ?? '';
  const resumeAt = at == null ? viewOf(id)?.position ?? null : null;
  const start = at ?? resumeAt;
  p.startAt = start;
  p.resume.hidden = resumeAt == null;
  if (resumeAt != null) p.resume.querySelector('.player-resume-text').textContent = `${formatDuration(start)} から再開しました`;
  p.video.addEventListener('loadedmetadata', () => {
    if (start != null && p.id === id && p.attempt === attempt && p.mode === 'direct') p.video.currentTime = start;
  }, { once: true });
  p.video.src = api.streamUrl(id);
  watchFirstFrame(p, attempt, () => { if (p.mode === 'direct') startRemux(p, start ?? 0); });
}

/** Opens the overlay on the video of `id`. */
export function openPlayer(id) {
  show(id, null);
}

/** Opens the overlay on the video of `id` at `seconds` of the file, over any resume point. */
export function openPlayerAt(id, seconds) {
  show(id, Math.max(0, Number(seconds) || 0));
}

function show(id, at) {
  if (id == null) return;
  player ??= build();
  const p = player;
  if (p.dialog.open) savePosition(p);
  load(p, id, at);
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
  p.attempt += 1;   // a remux still being asked for is not started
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
  // The range input keeps its own arrow keys.
  if (event.key.startsWith('Arrow') && event.target === player.seek) return;
  const p = player;
  const { video } = p;
  let handled = true;
  switch (event.key) {
    case ' ': togglePause(video); break;
    case 'ArrowLeft': seekTo(p, fileTime(p) - (event.shiftKey ? SEEK_LONG_S : SEEK_S)); break;
    case 'ArrowRight': seekTo(p, Math.min(fileDuration(p) || 0, fileTime(p) + (event.shiftKey ? SEEK_LONG_S : SEEK_S))); break;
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
