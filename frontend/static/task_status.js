// The running task as the dock shows it: GET /api/status and the log polled together (fast
// while a task runs or was just launched, slowly otherwise), the task's name, progress text
// and bar, the cancel button, and the task buttons' marks. Tells the dock when a task runs and
// when one has ended (the status record stopped running, or the log wrote an end line).
import { api } from './api.js';
import { isEndLine, messageOf } from './log_lines.js';
import { TASKS } from './task_kinds.js';
import { takeLogLines } from './task_log.js';

const FAST_POLL = 700;
const IDLE_POLL = 4000;
const AWAIT_LIMIT = 15000;       // a launched task that has not shown itself by then is not awaited

let status = { is_running: false, task_name: '', progress_str: '', percent: 0, cancel_requested: false };
let awaitingSince = 0;
let timer = 0;
let cancelSeen = false;          // the running task was asked to stop
let hooks = { running: () => {}, ended: () => {} };

const $ = (id) => document.getElementById(id);

/** The status record as last read. */
export function currentStatus() {
  return status;
}

/** A task runs, or one was launched a moment ago and has not shown itself yet. */
export function busy() {
  return status.is_running || (awaitingSince > 0 && Date.now() - awaitingSince < AWAIT_LIMIT);
}

/**
 * Reads the status record and the log now, to decide on them as they are, not as last polled:
 * a task launched here that has ended meanwhile is then known to have ended (its end line),
 * even when no poll ever found it running. The last poll serves when that fails.
 */
export async function refreshStatus() {
  await poll();
  return status;
}

/** A task was launched: it is awaited, its cancel state starts afresh, and the poll begins at once. */
export function taskLaunched() {
  awaitingSince = Date.now();
  cancelSeen = false;
  poll();
}

// One poll at a time: a poll asked for while another is under way runs after it, so that the
// log is always read in the order the server wrote it.
let polling = Promise.resolve();

/** Polls at once (after a poll under way), and on from there; resolves when done. */
export function poll() {
  polling = polling.then(pollOnce).catch(() => {});
  return polling;
}

async function pollOnce() {
  clearTimeout(timer);
  try {
    const [next, logs] = await Promise.all([api.status(), api.logs()]);
    const wasRunning = status.is_running;
    status = next;
    const fresh = takeLogLines(Array.isArray(logs.logs) ? logs.logs : []);
    const ended = fresh.filter(isEndLine);
    if (status.is_running) awaitingSince = 0;
    if (status.is_running) hooks.running(status);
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
  const cancelled = cancelSeen || Boolean(status.cancel_requested);
  cancelSeen = cancelled;
  hooks.ended({ status, cancelled, endMessages });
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

/**
 * Starts following the status. running(status): at each poll that finds a task running.
 * ended({ status, cancelled, endMessages }): once per task that ended, with the end lines
 * of the log ("■ …") that came with it.
 */
export function followStatus({ running, ended }) {
  hooks = { running, ended };
  renderStatus();
  poll();
}
