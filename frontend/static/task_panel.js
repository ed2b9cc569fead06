// The task dock: buttons that launch the background tasks, the running task's name, progress
// text and bar from GET /api/status, a cancel button, and the activity log from GET /api/logs.
// When a task ends the listing reloads by itself and a toast tells how it ended (a cancelled
// task says so). While thumbnails are made, covers appear as each set is complete. After a scan
// started here has added videos, the metadata refresh and then the thumbnail generation
// follow by themselves (the "followUp" preference, on by default). A task that opens the files
// (thumbnails, rebuild, metadata refresh) also brings the file details up to date.
import { api } from './api.js';
import { confirmDialog } from './dialogs.js';
import { el } from './dom.js';
import { trackDrag } from './drag.js';
import { reloadListing } from './listing.js';
import { isEndLine, linesAfter, messageOf } from './log_lines.js';
import { reloadMedia } from './media_info.js';
import { formatCount } from './format.js';
import { bumpThumbnails, recordsChanged, setDisplay, state, subscribe } from './state.js';
import { guarded, toast, toastError } from './toast.js';

const FAST_POLL = 700;
const IDLE_POLL = 4000;
const AWAIT_LIMIT = 15000;

/** The tasks the dock can launch; `name` is the task name the server reports for it. */
export const TASKS = {
  scan: { label: 'スキャン', name: '動画スキャン', start: () => api.startScan() },
  thumbnails: { label: 'サムネイル生成', name: 'サムネイル生成', start: () => api.startThumbnails() },
  metadata: { label: '情報補完', name: '情報補完', start: () => api.updateMetadata() },
  cleanup: { label: 'リンク切れ整理', name: 'リンク切れ整理', start: () => api.cleanGhosts() },
  'folder-tags': { label: 'フォルダタグ', name: 'フォルダ構造タグ化', start: () => api.addFolderTags() },
  incomplete: { label: '未完成サムネを再生成', name: 'サムネ再生成', start: null },
};
const THUMBNAIL_TASKS = new Set(['サムネイル生成', 'サムネ再生成']);
const OPENS_FILES = new Set([...THUMBNAIL_TASKS, TASKS.metadata.name]);

let status = { is_running: false, task_name: '', progress_str: '', percent: 0, cancel_requested: false };
let logLines = [];
let logsKnown = false;
let awaitingSince = 0;
let timer = 0;
let unread = false;
let logWasOpen = false;
let cancelSeen = false;          // the running task was asked to stop
let followChain = null;          // 'scan' | 'metadata' while the steps after a scan are due
let coverTimer = 0;
let coverCursor = null;          // where the journal of completed sets is read on; null until taken
const COVER_POLL = 2500;

const $ = (id) => document.getElementById(id);

function busy() {
  return status.is_running || (awaitingSince > 0 && Date.now() - awaitingSince < AWAIT_LIMIT);
}

/**
 * Launches a task through `start` (a function returning the launch reply). While another task
 * runs, asks first: tasks side by side share one status record. `quiet` (a step that follows
 * by itself): while another task runs, nothing is started and nothing asked.
 */
export async function launchTask(label, start, { quiet = false } = {}) {
  try {
    status = await api.status();            // decide on the record as it is now, not as last polled
    renderStatus();
  } catch {
    // Fall back to the last poll.
  }
  if (busy() && quiet) return false;
  if (busy()) {
    const running = status.task_name || 'タスク';
    const ok = await confirmDialog({
      title: '別のタスクを実行中です',
      message: `「${running}」を実行中です。「${label}」も同時に開始しますか？`,
      detail: '同時に動くタスクは進行状況の表示を共有するため、表示は最後に報告したタスクのものになります。',
      confirmLabel: '同時に開始する',
    });
    if (!ok) return false;
  }
  const reply = await guarded(start);
  if (!reply) return false;
  awaitingSince = Date.now();
  cancelSeen = false;
  toast(`${label}: ${reply.message ?? '開始しました'}`, 'info');
  // The log opens by itself only for a user who has not closed it.
  if (!state.logOpen && !state.logDismissed) setDisplay({ logOpen: true });
  poll();
  return true;
}

export async function launchKind(kind) {
  const task = TASKS[kind];
  if (kind === 'cleanup') {
    await confirmCleanup(task.label);
    return;
  }
  if (kind === 'incomplete') {
    const reply = await guarded(() => api.incompleteThumbs());
    if (!reply) return;
    const ids = Array.isArray(reply.ids) ? reply.ids : [];
    if (ids.length === 0) { toast('サムネイルが未完成の動画はありません。', 'success'); return; }
    const ok = await confirmDialog({
      title: '未完成サムネイルの再生成',
      message: `サムネイルが未完成の ${ids.length.toLocaleString('ja-JP')} 件を作り直します。`,
      confirmLabel: '再生成する',
    });
    if (!ok) return;
    await launchTask(task.label, () => api.rebuildThumbnails(ids, false));
    return;
  }
  if (kind === 'scan') followChain = 'scan';
  const started = await launchTask(task.label, task.start);
  if (!started && kind === 'scan') followChain = null;
}

async function confirmPlainCleanup(label) {
  const ok = await confirmDialog({
    title: label,
    message: 'ファイルが見つからない動画の登録を、タグや評価ごと削除します。',
    detail: '接続されていないドライブやネットワーク上の動画も「見つからない」とみなされます。ドライブを接続してから実行してください。',
    confirmLabel: '整理する',
    danger: true,
  });
  if (ok) await launchTask(label, () => api.cleanGhosts(false));
}

/** The cleanup's confirmation with what it would remove, folder by folder; unreachable folders are kept unless the user says otherwise. */
async function confirmCleanup(label) {
  let preview;
  try {
    preview = await api.cleanGhostsPreview();
  } catch (error) {
    // A server without the preview: the plain confirmation, as before.
    if (error.kind === 'http' && error.status === 404) { await confirmPlainCleanup(label); return; }
    toastError(error);
    return;
  }
  const folders = Array.isArray(preview.folders) ? preview.folders : [];
  const missing = Number(preview.missing) || 0;
  const unreachable = folders.filter((f) => !f.reachable && f.missing > 0);
  const removable = missing - unreachable.reduce((n, f) => n + (Number(f.missing) || 0), 0);
  if (missing === 0) { toast('ファイルが見つからない動画はありません。', 'success'); return; }
  const lines = el('ul', { class: 'cleanup-folders' }, folders.filter((f) => f.missing > 0).map((f) => el('li', { class: f.reachable ? null : 'unreachable' },
    f.reachable ? `${f.folder}: ${formatCount(f.missing)} 件が見つかりません` : `${f.folder} に接続できません: ${formatCount(f.missing)} 件は残します`)));
  const removeAll = el('input', { type: 'checkbox', id: 'cleanup-remove-unreachable' });
  const extra = unreachable.length > 0
    ? el('label', { class: 'check-row', for: 'cleanup-remove-unreachable' }, removeAll, '接続できないフォルダの動画も削除する')
    : null;
  const ok = await confirmDialog({
    title: label,
    message: `ファイルが見つからない ${formatCount(removable)} 件の登録を、タグや評価ごと削除します。`,
    detail: [lines, extra],
    confirmLabel: '整理する',
    danger: true,
  });
  if (!ok) return;
  await launchTask(label, () => api.cleanGhosts(!removeAll.checked));
}

function renderStatus() {
  const running = status.is_running;
  const name = status.task_name || '';
  $('task-status').classList.toggle('running', running);
  if (running && status.cancel_requested) cancelSeen = true;
  $('task-name').textContent = running ? name : name ? `${name}（${cancelSeen ? '中止' : '終了'}）` : '待機中';
  $('task-progress-text').textContent = running ? status.progress_str || '' : '';
  const percent = Math.max(0, Math.min(100, Math.trunc(Number(status.percent) || 0)));
  const bar = $('task-progress');
  bar.hidden = !running;
  bar.setAttribute('aria-valuenow', String(percent));
  bar.setAttribute('aria-valuetext', `${percent}%`);
  bar.firstElementChild.style.width = `${percent}%`;
  $('task-percent').textContent = running ? `${percent}%` : '';
  const cancel = $('cancel-task');
  cancel.hidden = !running;
  cancel.disabled = Boolean(status.cancel_requested);
  cancel.textContent = status.cancel_requested ? '中止を要求済み' : '中止';
  for (const button of document.querySelectorAll('[data-action="task"]')) {
    const task = TASKS[button.dataset.task];
    const mine = running && task.name === name;
    button.classList.toggle('is-running', mine);
    button.classList.toggle('is-blocked', running && !mine);
    button.title = running
      ? `「${name}」を実行中です。押すと確認してから開始します。`
      : `${task.label}を開始します`;
  }
}

function renderLogToggle() {
  const toggle = document.querySelector('[data-action="toggle-log"]');
  toggle.setAttribute('aria-expanded', state.logOpen ? 'true' : 'false');
  toggle.classList.toggle('unread', unread && !state.logOpen);
  const log = $('task-log');
  log.hidden = !state.logOpen;
  log.style.height = `${state.logHeight}px`;
  $('dock-splitter').hidden = !state.logOpen;
  if (state.logOpen && !logWasOpen) { unread = false; log.scrollTop = log.scrollHeight; }
  logWasOpen = state.logOpen;
}

function logItem(line) {
  const message = messageOf(line);
  const time = line.slice(0, line.length - message.length).trim();
  let kind = '';
  if (message.startsWith('▶ ')) kind = 'start';
  else if (message.startsWith('■ ')) kind = 'end';
  else if (/エラー|⚠️|警告/.test(message)) kind = 'warn';
  return el('li', { class: kind ? `log-${kind}` : null },
    time ? el('time', {}, time) : null, el('span', {}, message));
}

function renderLog(fresh, replaceAll) {
  const log = $('task-log');
  const atBottom = log.scrollHeight - log.scrollTop - log.clientHeight < 24;
  if (replaceAll) log.replaceChildren(...logLines.map(logItem));
  else log.append(...fresh.map(logItem));
  while (log.children.length > 300) log.firstElementChild.remove();
  if (log.children.length === 0) log.append(el('li', { class: 'log-empty' }, 'ログはまだありません。'));
  else log.querySelector('.log-empty')?.remove();
  if (atBottom || replaceAll) log.scrollTop = log.scrollHeight;
  if (fresh.length > 0 && !state.logOpen) { unread = true; renderLogToggle(); }
}

async function poll() {
  clearTimeout(timer);
  try {
    const [next, logs] = await Promise.all([api.status(), api.logs()]);
    const wasRunning = status.is_running;
    status = next;
    const lines = Array.isArray(logs.logs) ? logs.logs : [];
    const fresh = logsKnown ? linesAfter(logLines, lines) : [];
    const rolled = logsKnown && fresh.length === lines.length && logLines.length > 0;
    logLines = lines;
    renderLog(fresh, !logsKnown || rolled);
    const ended = fresh.filter(isEndLine);
    logsKnown = true;
    if (status.is_running) awaitingSince = 0;
    if (status.is_running && THUMBNAIL_TASKS.has(status.task_name)) watchCovers();
    if ((wasRunning && !status.is_running) || ended.length > 0) {
      if (!status.is_running) awaitingSince = 0;
      taskEnded(ended.map(messageOf));
    }
    renderStatus();
  } catch {
    // A failed poll is the heartbeat's business (server gone); try again later.
  }
  timer = setTimeout(poll, busy() ? FAST_POLL : IDLE_POLL);
}

function taskEnded(endMessages) {
  const name = status.task_name || 'タスク';
  const cancelled = cancelSeen || Boolean(status.cancel_requested);
  cancelSeen = cancelled;
  stopCoverWatch();
  if (THUMBNAIL_TASKS.has(status.task_name) || endMessages.some((m) => m.includes('サムネ'))) bumpThumbnails();
  const last = endMessages[endMessages.length - 1];
  const said = last ? last.replace(/^■ /, '') : '';
  if (cancelled) toast(`「${name}」を中止しました${said ? `（${said}）` : ''}`, 'info');
  else if (said) toast(said, last.startsWith('エラー') ? 'error' : 'success');
  reloadListing();
  if (OPENS_FILES.has(status.task_name) || endMessages.some((m) => m.includes('サムネ') || m.includes('情報補完'))) reloadMedia();
  if (!cancelled) followAfter(endMessages);
  else followChain = null;
}

/** The step after a scan with new videos: the metadata refresh, then the thumbnails. */
function followAfter(endMessages) {
  if (!followChain || !state.followUp) { followChain = null; return; }
  const step = followChain;
  followChain = null;
  if (step === 'scan') {
    const added = endMessages.map((m) => /スキャン終了！ 新規追加: (\d+)件/.exec(m)).find(Boolean);
    if (!added || Number(added[1]) === 0) return;
    followChain = 'metadata';       // before the launch: a quick task may end before it resolves
    launchTask(TASKS.metadata.label, TASKS.metadata.start, { quiet: true }).then((ok) => { if (!ok) followChain = null; });
  } else if (step === 'metadata' && endMessages.some((m) => m.includes('情報補完'))) {
    launchTask(TASKS.thumbnails.label, TASKS.thumbnails.start, { quiet: true });
  } else {
    followChain = step;
  }
}

// While thumbnails are made: records shown without a cover whose set is now complete get it.
// The server journals every set a task completes; the page reads the journal on from its
// cursor, which it takes at start-up and carries from one task to the next, so that sets
// completed before the first status poll saw the task are not missed. Only when the journal no
// longer holds all that came after the cursor are the sets tested once (incomplete_thumbs).
function watchCovers() {
  if (coverTimer) return;
  if (coverCursor == null) takeCoverCursor();
  const tick = async () => {
    try {
      await readCompletedSets();
    } catch {
      // The next tick, or the reload at the end, brings the covers.
    }
    if (coverTimer) coverTimer = setTimeout(tick, COVER_POLL);
  };
  coverTimer = setTimeout(tick, COVER_POLL);
}

/** The journal's newest entry as the cursor: what was completed before is in the listing already. */
async function takeCoverCursor() {
  try {
    const reply = await api.completedThumbs('latest');
    if (coverCursor == null && validCursor(reply.next)) coverCursor = reply.next;
  } catch {
    // Taken again when a watch starts.
  }
}

const validCursor = (value) => Number.isSafeInteger(value) && value >= 0;

async function readCompletedSets() {
  // The hidden list shows no covers being made; the cursor waits for the library.
  if (state.showIgnored) return;
  if (coverCursor == null) { await takeCoverCursor(); return; }
  const reply = await api.completedThumbs(coverCursor);
  if (!validCursor(reply.next)) return;
  let done;
  if (reply.too_old) {
    const listed = await api.incompleteThumbs();
    const incomplete = new Set(Array.isArray(listed.ids) ? listed.ids : []);
    done = state.records.filter((r) => !incomplete.has(r.id));
  } else {
    done = (Array.isArray(reply.ids) ? reply.ids : []).map((id) => state.byId.get(id)).filter(Boolean);
  }
  if (state.showIgnored) return;   // the view changed meanwhile: read again in the library
  coverCursor = reply.next;
  const fresh = done.filter((r) => r.has_thumbnail !== true);
  for (const record of fresh) record.has_thumbnail = true;
  if (fresh.length > 0) recordsChanged();
}

function stopCoverWatch() {
  clearTimeout(coverTimer);
  coverTimer = 0;
}

async function cancelTask() {
  const reply = await guarded(() => api.cancel());
  if (reply?.message) toast(reply.message, 'info');
  poll();
}

function wireSplitter() {
  const splitter = $('dock-splitter');
  splitter.addEventListener('pointerdown', (event) => {
    const startY = event.clientY;
    const startHeight = state.logHeight;
    trackDrag(splitter, event, {
      move: (e) => {
        const height = Math.max(80, Math.min(window.innerHeight * 0.6, startHeight + (startY - e.clientY)));
        $('task-log').style.height = `${height}px`;
        state.logHeight = Math.round(height);
      },
      end: () => setDisplay({ logHeight: state.logHeight }),
    });
  });
  splitter.addEventListener('keydown', (event) => {
    const step = event.key === 'ArrowUp' ? 20 : event.key === 'ArrowDown' ? -20 : 0;
    if (!step) return;
    event.preventDefault();
    setDisplay({ logHeight: Math.max(80, Math.min(window.innerHeight * 0.6, state.logHeight + step)) });
  });
}

export function initTaskPanel() {
  document.getElementById('task-dock').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action]');
    if (!button) return;
    const action = button.dataset.action;
    if (action === 'task') launchKind(button.dataset.task);
    else if (action === 'cancel-task') cancelTask();
    else if (action === 'toggle-log') setDisplay({ logOpen: !state.logOpen, logDismissed: state.logOpen });
  });
  subscribe('prefs', renderLogToggle);
  const dock = document.getElementById('task-dock');
  new ResizeObserver(() => document.documentElement.style.setProperty('--dock-h', `${dock.offsetHeight}px`)).observe(dock);
  wireSplitter();
  renderStatus();
  renderLogToggle();
  takeCoverCursor();
  poll();
}

/** Polls at once (after a launch elsewhere in the page). */
export function pollTasks() {
  poll();
}
