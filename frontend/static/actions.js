// What the user can do to videos: play, reveal, stars, hide and restore, unregister, delete,
// rebuild thumbnails, and the tag operations. Each calls the server, then brings the page's
// listing into step without reloading all of it.
import { api } from './api.js';
import { confirmDialog } from './dialogs.js';
import { formatCount } from './format.js';
import { refreshRecordTags } from './catalogue.js';
import { linesAfter } from './log_lines.js';
import { focusedIndex, recordsChanged, removeRecords, setFocus, setSelection, state } from './state.js';
import { launchTask } from './task_panel.js';
import { addTagToText, clearAutoTagsInText, removeTagFromText, renameTagInText } from './tags.js';
import { guarded, toast, toastError } from './toast.js';

function records(ids) {
  return ids.map((id) => state.byId.get(id)).filter(Boolean);
}

function nameOf(id) {
  return state.byId.get(id)?.filename ?? `ID ${id}`;
}

function countText(ids) {
  return `${formatCount(ids.length)} 件`;
}

/** Local date and time in the listing's form, for the record of a play. */
function nowText() {
  const d = new Date();
  const p = (n, w = 2) => String(n).padStart(w, '0');
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}:${p(d.getSeconds())}.${p(d.getMilliseconds() * 1000, 6)}`;
}

function countPlay(ids) {
  const when = nowText();
  for (const record of records(ids)) { record.play_count = (record.play_count ?? 0) + 1; record.last_accessed = when; }
  recordsChanged();
}

export async function playOne(id) {
  const reply = await guarded(() => api.play(id));
  if (!reply) return;
  countPlay([id]);
  toast(`再生します: ${nameOf(id)}`, 'success');
}

/** mode: 'playlist' (one playlist) or 'windows' (each video opened by itself). */
export async function playMany(ids, mode = 'playlist') {
  if (ids.length === 0) return;
  if (ids.length === 1 && mode === 'playlist') { await playOne(ids[0]); return; }
  const reply = await guarded(() => api.playMultiple(ids, mode));
  if (!reply) return;
  if (reply.count === ids.length) countPlay(ids);
  const count = formatCount(reply.count ?? ids.length);
  toast(reply.status === 'playing_windows' ? `${count} 件をそれぞれ開きました` : `${count} 件をプレイリストで再生します`, 'success');
}

export async function reveal(id) {
  const reply = await guarded(() => api.openFolder(id));
  if (reply) toast(`フォルダを開きました: ${nameOf(id)}`, 'info');
}

/** Sets the stars of every video named; one request each, a few at a time. */
export async function setStars(ids, stars) {
  if (ids.length === 0) return;
  const value = Math.max(0, Math.min(5, stars));
  const queue = ids.slice();
  let failure = null;
  const worker = async () => {
    while (queue.length > 0 && !failure) {
      const id = queue.shift();
      try {
        await api.setStars(id, value);
        const record = state.byId.get(id);
        if (record) record.star_count = value;
      } catch (error) {
        failure = error;
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(6, ids.length) }, worker));
  recordsChanged();
  if (failure) toastError(failure);
  else if (ids.length > 1) toast(`${countText(ids)}の評価を ${value === 0 ? 'なし' : `★${value}`} にしました`, 'success');
}

/** After videos left the view: the focus goes on to the video that took the first one's place. */
function focusAfterRemoval(previousIndex) {
  if (state.visible.length === 0) { setFocus(null); return; }
  const next = state.visible[Math.min(previousIndex, state.visible.length - 1)];
  setSelection([next.id], next.id);
  setFocus(next.id);
}

/**
 * Runs a list operation (one request, one commit on the server) and tells which ids failed, from the log lines
 * "{word} (ID:{id}): ..." that the server writes for records it could not handle.
 */
async function listOperation(ids, word, call) {
  const before = (await guarded(() => api.logs()))?.logs ?? [];
  await call(ids);
  const after = (await guarded(() => api.logs()))?.logs ?? [];
  const fresh = linesAfter(before, after);
  const failedLines = [];
  const failed = new Set(ids.filter((id) => {
    const line = fresh.find((l) => l.includes(`${word} (ID:${id})`));
    if (line) failedLines.push(line);
    return Boolean(line);
  }));
  return { done: ids.filter((id) => !failed.has(id)), failed: [...failed], failedLines };
}

async function removeFromView(ids, word, call, doneText, failText) {
  if (ids.length === 0) return;
  const named = new Set(ids);
  const first = state.visible.findIndex((r) => named.has(r.id));
  const index = first >= 0 ? first : Math.max(0, focusedIndex());
  let result;
  try {
    result = await listOperation(ids, word, call);
  } catch (error) {
    toastError(error);
    return;
  }
  removeRecords(result.done);
  focusAfterRemoval(index);
  if (result.failed.length > 0) {
    toast(`${formatCount(result.failed.length)} 件は${failText}できませんでした。ログを確認してください。`, 'error');
  } else {
    toast(doneText(result.done), 'success');
  }
}

export function hide(ids) {
  return removeFromView(ids, '除外エラー', (part) => api.hide(part),
    (done) => `${countText(done)}を非表示にしました（非表示リストから戻せます）`, '非表示に');
}

export function restore(ids) {
  return removeFromView(ids, '復元エラー', (part) => api.restore(part),
    (done) => `${countText(done)}をライブラリに戻しました`, '戻すことが');
}

export async function unregister(ids) {
  if (ids.length === 0) return;
  const ok = await confirmDialog({
    title: '登録を解除',
    message: `${countText(ids)}の動画の登録を解除します。`,
    detail: 'ファイルは削除されません。タグと評価は失われ、次回のスキャンで新しい動画として登録し直されます。',
    confirmLabel: `${countText(ids)}の登録を解除`,
    danger: true,
  });
  if (!ok) return;
  await removeFromView(ids, '登録解除エラー', (part) => api.unregister(part),
    (done) => `${countText(done)}の登録を解除しました`, '登録解除');
}

export async function deleteFiles(ids) {
  if (ids.length === 0) return;
  const ok = await confirmDialog({
    title: 'ファイルを削除',
    message: `${countText(ids)}の動画ファイルをディスクから削除します。`,
    detail: ids.length === 1
      ? `「${nameOf(ids[0])}」を削除します。この操作は取り消せません。`
      : 'この操作は取り消せません。ファイルはごみ箱に移されず、完全に削除されます。',
    confirmLabel: `${countText(ids)}のファイルを削除`,
    danger: true,
  });
  if (!ok) return;
  await removeFromView(ids, '削除エラー', (part) => api.deleteFiles(part),
    (done) => `${countText(done)}のファイルを削除しました`, '削除');
}

export async function rebuildThumbnails(ids, isRandom) {
  if (ids.length === 0) return;
  await launchTask(isRandom ? 'サムネ再生成（ランダム）' : 'サムネ再生成', () => api.rebuildThumbnails(ids, isRandom));
}

/** Applies a tag text change to the page's records and refreshes tree and view. */
function applyTags(ids, change) {
  for (const record of records(ids)) {
    const text = change(record.tags);
    if (text !== record.tags) { record.tags = text; refreshRecordTags(record); }
  }
  recordsChanged({ tags: true });
}

export async function saveTags(id, text) {
  await api.setTags(id, text);
  applyTags([id], () => text);
}

export async function bulkAddTag(ids, tag) {
  await api.bulkAddTag(ids, tag);
  applyTags(ids, (text) => addTagToText(text, tag));
  toast(`${countText(ids)}にタグ「${tag}」を追加しました`, 'success');
}

export async function bulkRemoveTag(ids, tag) {
  await api.bulkRemoveTag(ids, tag);
  applyTags(ids, (text) => removeTagFromText(text, tag));
  toast(`${countText(ids)}からタグ「${tag}」を外しました`, 'success');
}

export async function renameTag(oldTag, newTag) {
  await api.renameTag(oldTag, newTag);
  applyTags(state.records.map((r) => r.id), (text) => renameTagInText(text, oldTag, newTag));
  if (state.tag != null && (state.tag === oldTag || state.tag.startsWith(`${oldTag}/`))) {
    state.tag = newTag + state.tag.slice(oldTag.length);
    recordsChanged();
  }
  toast(`タグ「${oldTag}」を「${newTag}」に変更しました`, 'success');
}

export async function clearAutoTags(ids) {
  if (ids.length === 0) return;
  const ok = await confirmDialog({
    title: '自動タグを消去',
    message: `${countText(ids)}の動画から、「人物_」で始まる自動タグを消去します。`,
    confirmLabel: '自動タグを消去',
  });
  if (!ok) return;
  const done = await guarded(async () => { await api.clearAutoTags(ids); return true; });
  if (!done) return;
  applyTags(ids, clearAutoTagsInText);
  toast(`${countText(ids)}の自動タグを消去しました`, 'success');
}

export async function clearAllTags(ids) {
  if (ids.length === 0) return;
  const ok = await confirmDialog({
    title: 'すべてのタグを消去',
    message: `${countText(ids)}の動画のタグをすべて消去します。`,
    detail: 'フォルダタグや自動タグも含め、選択した動画のタグが空になります。',
    confirmLabel: 'タグをすべて消去',
    danger: true,
  });
  if (!ok) return;
  const done = await guarded(async () => { await api.clearTags(ids); return true; });
  if (!done) return;
  applyTags(ids, () => '');
  toast(`${countText(ids)}のタグを消去しました`, 'success');
}
