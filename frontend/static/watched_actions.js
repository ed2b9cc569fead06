// 視聴済みにする / 未視聴にする for a set of videos, in one request, with an undo in the toast
// that gives each video back the flag it had (one request per earlier value). The flag leaves
// a resume point as it is, so the flag is all there is to put back.
import { api } from './api.js';
import { formatCount } from './format.js';
import { state } from './state.js';
import { guarded, toast, toastError } from './toast.js';
import { reloadViews, viewOf } from './views.js';

const subject = (ids) => (ids.length === 1 ? `「${state.byId.get(ids[0])?.filename ?? `ID ${ids[0]}`}」` : `${formatCount(ids.length)} 件`);

/** True when every named video is flagged watched: the menu then offers 未視聴にする. */
export function allWatched(ids) {
  return ids.length > 0 && ids.every((id) => viewOf(id)?.watched === true);
}

async function restoreFlags(previous) {
  const groups = new Map([[true, []], [false, []]]);
  for (const [id, flag] of previous) groups.get(flag).push(id);
  const done = await guarded(async () => {
    for (const [flag, ids] of groups) if (ids.length > 0) await api.setWatched(ids, flag);
    return true;
  });
  await reloadViews();
  if (done) toast('視聴状態を元に戻しました', 'info');
}

/** Sets the watched flag of every named video; the toast's undo restores each one's own. */
export async function setWatched(ids, watched) {
  if (ids.length === 0) return;
  if (state.showIgnored) { toast('非表示の動画の視聴状態は変えられません', 'error'); return; }
  const previous = new Map(ids.map((id) => [id, viewOf(id)?.watched === true]));
  try {
    await api.setWatched(ids, watched);
  } catch (error) {
    toastError(error);
    return;
  }
  await reloadViews();
  const changed = [...previous.values()].some((flag) => flag !== watched);
  toast(`${subject(ids)}を${watched ? '視聴済み' : '未視聴'}にしました`, 'success',
    changed ? { label: '元に戻す', run: () => restoreFlags(previous) } : null);
}
