// Launching the background tasks: the dock's buttons by kind, the confirmations some ask
// first, the question when another task runs already, and the steps that follow a scan by
// themselves: after a scan started here has added videos, the metadata refresh, then the
// thumbnail generation, then the film strips (the "followUp" preference, on by default).
import { api } from './api.js';
import { confirmCleanup } from './cleanup_confirm.js';
import { confirmDialog } from './dialogs.js';
import { state } from './state.js';
import { TASKS } from './task_kinds.js';
import { busy, refreshStatus, taskLaunched } from './task_status.js';
import { releaseChain, taskStarted } from './task_toasts.js';
import { guarded, toast } from './toast.js';

// The last lines of a thumbnail generation, whether it made sets or found none to make.
const THUMBNAILS_ENDED = /サムネイル生成処理を終了|生成が必要な動画はありませんでした|ファイルが見つからない動画が/;

let followChain = null;          // 'scan' | 'metadata' | 'thumbnails' while the steps after a scan are due

/**
 * Launches a task through `start` (a function returning the launch reply). While another task
 * runs, asks first: tasks side by side share one status record. `quiet` (a step that follows
 * by itself): while another task runs, nothing is started and nothing asked.
 */
export async function launchTask(label, start, { quiet = false } = {}) {
  const status = await refreshStatus();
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
  // A step that follows by itself joins the toast of the task it follows; the log stays as the user left it.
  taskStarted(taskNameOf(label), `${label}: ${reply.message ?? '開始しました'}`, { follows: quiet });
  taskLaunched();
  return true;
}

/** The name the status record reports for the task of a label (the label itself for one not in TASKS). */
function taskNameOf(label) {
  return Object.values(TASKS).find((task) => task.label === label)?.name ?? label;
}

/** Launches the task a dock button names (TASKS' kinds), with the confirmation it asks first. */
export async function launchKind(kind) {
  const task = TASKS[kind];
  if (kind === 'cleanup') {
    const start = await confirmCleanup(task.label);
    if (start) await launchTask(task.label, start);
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

/**
 * After a task ended: the step that follows a scan with new videos (the metadata refresh, then
 * the thumbnails, then the film strips), when the chain is due and the preference allows it. A cancelled task ends the
 * chain. True when a step is being launched (its toast joins the chain's, which waits for it).
 */
export function followAfter(endMessages, { cancelled = false } = {}) {
  if (cancelled || !followChain || !state.followUp) { followChain = null; return false; }
  const step = followChain;
  followChain = null;
  const launched = (ok) => { if (!ok) releaseChain(); return ok; };
  if (step === 'scan') {
    const added = endMessages.map((m) => /スキャン終了！ 新規追加: (\d+)件/.exec(m)).find(Boolean);
    if (!added || Number(added[1]) === 0) return false;
    followChain = 'metadata';       // before the launch: a quick task may end before it resolves
    launchTask(TASKS.metadata.label, TASKS.metadata.start, { quiet: true }).then((ok) => { if (!launched(ok)) followChain = null; });
    return true;
  }
  if (step === 'metadata' && endMessages.some((m) => m.includes('情報補完'))) {
    followChain = 'thumbnails';
    launchTask(TASKS.thumbnails.label, TASKS.thumbnails.start, { quiet: true }).then((ok) => { if (!launched(ok)) followChain = null; });
    return true;
  }
  if (step === 'thumbnails' && endMessages.some((m) => THUMBNAILS_ENDED.test(m))) {
    launchTask(TASKS.strips.label, TASKS.strips.start, { quiet: true }).then(launched);
    return true;
  }
  followChain = step;
  return false;
}
