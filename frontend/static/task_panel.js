// The task dock: its buttons (launch, cancel, the log's toggle), its height for the page's
// layout, and what the page does when a task ends: the listing reloads by itself, the task's
// line in its chain's toast tells how it ended (a cancelled task says so), covers made meanwhile are shown, and a
// task that opens the files (thumbnails, rebuild, metadata refresh) brings the file details
// up to date. The parts: task_launch.js, task_status.js, task_log.js, cover_watch.js.
import { api } from './api.js';
import { stopCoverWatch, takeCoverCursor, watchCovers } from './cover_watch.js';
import { reloadListing } from './listing.js';
import { reloadMedia } from './media_info.js';
import { reloadStrips } from './strip_index.js';
import { reloadUnreadable } from './unreadable.js';
import { bumpThumbnails } from './state.js';
import { OPENS_FILES, THUMBNAIL_TASKS } from './task_kinds.js';
import { followAfter, launchKind } from './task_launch.js';
import { initTaskLog, toggleLog } from './task_log.js';
import { taskFinished, taskNote } from './task_toasts.js';
import { currentStatus, followStatus, poll } from './task_status.js';
import { guarded } from './toast.js';
import { initWatchStatus, refreshWatchStatus } from './watch_status.js';

export { launchKind } from './task_launch.js';

function taskRunning(status) {
  if (THUMBNAIL_TASKS.has(status.task_name)) watchCovers();
}

function taskEnded({ status, cancelled, endMessages }) {
  const name = status.task_name || 'タスク';
  stopCoverWatch();
  if (THUMBNAIL_TASKS.has(status.task_name) || endMessages.some((m) => m.includes('サムネ'))) bumpThumbnails();
  const last = endMessages[endMessages.length - 1];
  const said = last ? last.replace(/^■ /, '') : '';
  // The step that follows is decided first, so that the toast waits for it; its launch begins after this.
  const more = followAfter(endMessages, { cancelled });
  if (cancelled) taskFinished(status.task_name, `「${name}」を中止しました${said ? `（${said}）` : ''}`, 'info');
  else if (said) taskFinished(status.task_name, said, last.startsWith('エラー') ? 'error' : 'success', { more });
  reloadListing();
  if (OPENS_FILES.has(status.task_name) || endMessages.some((m) => m.includes('サムネ') || m.includes('情報補完'))) reloadMedia();
  if (THUMBNAIL_TASKS.has(status.task_name)) reloadUnreadable();
  if (endMessages.some((m) => m.includes('フィルムストリップ') || m.includes('整理完了'))) reloadStrips();
  refreshWatchStatus();
}

async function cancelTask() {
  const running = currentStatus().task_name;
  const reply = await guarded(() => api.cancel());
  if (reply?.message) taskNote(running, reply.message);
  poll();
}

export function initTaskPanel() {
  const dock = document.getElementById('task-dock');
  dock.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action]');
    if (!button) return;
    const action = button.dataset.action;
    if (action === 'task') launchKind(button.dataset.task);
    else if (action === 'cancel-task') cancelTask();
    else if (action === 'toggle-log') toggleLog();
  });
  new ResizeObserver(() => document.documentElement.style.setProperty('--dock-h', `${dock.offsetHeight}px`)).observe(dock);
  initTaskLog();
  takeCoverCursor();
  followStatus({ running: taskRunning, ended: taskEnded });
  initWatchStatus();
}
