// What the user can do to videos: play, reveal, stars, hide and restore, unregister, delete,
// rebuild thumbnails, and the tag operations. Each calls the server, then brings the page's
// listing into step without reloading all of it.
import { api } from './api.js';
import { confirmDialog } from './dialogs.js';
import { formatCount } from './format.js';
import { refreshRecordTags } from './catalogue.js';
import { linesAfter } from './log_lines.js';
import { addRecords, focusedIndex, removeRecords, setFocus, setSelection, state, updateRecords } from './state.js';
import { launchTask } from './task_launch.js';
import { addTagToText, clearAutoTagsInText, removeTagFromText, renameTagInText } from './tags.js';
import { renameOpen } from './tree_open.js';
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
  updateRecords(ids, (record) => { record.play_count = (record.play_count ?? 0) + 1; record.last_accessed = when; },
    { fields: ['play_count', 'last_accessed'] });
}

const MISSING_FILE = 'ファイルが見つかりません。';

/**
 * Runs a play or reveal request for the named videos; a missing file is told with the video's
 * name and what to do next, any other failure as it came.
 */
async function openGuarded(ids, call) {
  try {
    return await call();
  } catch (error) {
    if (error?.message === MISSING_FILE) {
      const what = ids.length === 1 ? `「${nameOf(ids[0])}」の` : '';
      toast(`${what}${MISSING_FILE}移動・削除されたか、ドライブが接続されていません。接続を確かめるか、「リンク切れ整理」で登録を整理してください。`, 'error');
    } else {
      toastError(error);
    }
    return undefined;
  }
}

export async function playOne(id) {
  const reply = await openGuarded([id], () => api.play(id));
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
  const reply = await openGuarded([id], () => api.openFolder(id));
  if (reply) toast(`フォルダを開きました: ${nameOf(id)}`, 'info');
}

const starsText = (value) => (value === 0 ? 'なし' : `★${value}`);

/** One request for any number of videos: the single route for one, the bulk route for more. */
function sendStars(ids, value) {
  return ids.length === 1 ? api.setStars(ids[0], value) : api.bulkStars(ids, value);
}

/** Puts back the stars each video had before a change: one request per earlier value. */
async function restoreStars(previous) {
  const byValue = new Map();
  const restored = new Map();
  for (const [id, value] of previous) {
    if (!byValue.has(value)) byValue.set(value, []);
    byValue.get(value).push(id);
  }
  const done = await guarded(async () => {
    for (const [value, ids] of byValue) {
      await sendStars(ids, value);
      for (const id of ids) restored.set(id, value);
    }
    return true;
  });
  updateRecords([...restored.keys()], (record) => { record.star_count = restored.get(record.id); }, { fields: ['star_count'] });
  if (done) toast('評価を元に戻しました', 'info');
}

/** Sets the stars of every video named, in one request, with an undo in the toast. */
export async function setStars(ids, stars) {
  if (ids.length === 0) return;
  const value = Math.max(0, Math.min(5, stars));
  const previous = new Map(records(ids).map((r) => [r.id, Math.max(0, Math.min(5, r.star_count ?? 0))]));
  try {
    await sendStars(ids, value);
  } catch (error) {
    toastError(error);
    return;
  }
  updateRecords(ids, (record) => { record.star_count = value; }, { fields: ['star_count'] });
  if ([...previous.values()].every((v) => v === value)) return;  // nothing changed, nothing to undo
  toast(`${ids.length === 1 ? nameOf(ids[0]) : countText(ids)}の評価を ${starsText(value)} にしました`, 'success',
    { label: '元に戻す', run: () => restoreStars(previous) });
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

/** undo(done): the toast's action for the videos that left the view, or null for none. */
async function removeFromView(ids, word, call, doneText, failText, undo = () => null) {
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
    toast(doneText(result.done), 'success', result.done.length > 0 ? undo(result.done) : null);
  }
}

/**
 * Hides not yet sent: hiding deletes a video's frames on the server, so the page only takes the
 * cards away at first and sends the hide once its toast is gone without the undo (or as the
 * page is left). Each entry sends itself at most once.
 */
const unsentHides = new Set();
window.addEventListener('pagehide', () => { for (const send of [...unsentHides]) send({ keepalive: true }); });

/** Sends a hide held back; the cards of the videos it could not hide come back, with an error toast. */
async function sendHide(ids, kept, options) {
  if (options?.keepalive) {             // the page is going: no time to read the log after it
    api.hide(ids, options).catch(() => {});
    return;
  }
  let result;
  try {
    result = await listOperation(ids, '除外エラー', (part) => api.hide(part));
  } catch (error) {
    if (!state.showIgnored) addRecords(kept);
    toastError(error);
    return;
  }
  if (result.failed.length > 0) {
    const failed = new Set(result.failed);
    if (!state.showIgnored) addRecords(kept.filter((r) => failed.has(r.id)));
    toast(`${formatCount(result.failed.length)} 件は非表示にできませんでした。ログを確認してください。`, 'error');
  }
}

export function hide(ids) {
  const kept = records(ids);
  if (kept.length === 0) return;
  const hidden = kept.map((r) => r.id);
  const named = new Set(hidden);
  const first = state.visible.findIndex((r) => named.has(r.id));
  const index = first >= 0 ? first : Math.max(0, focusedIndex());
  removeRecords(hidden);
  focusAfterRemoval(index);
  const send = (options) => { if (unsentHides.delete(send)) sendHide(hidden, kept, options); };
  unsentHides.add(send);
  const undo = () => {
    if (!unsentHides.delete(send)) return;
    addRecords(kept);                  // as they were: nothing was sent, so their frames are there
    toast(`${countText(hidden)}を元に戻しました`, 'info');
  };
  toast(`${countText(hidden)}を非表示にしました。サムネイルは削除されます（非表示リストから戻すときに作り直せます）`, 'success',
    { label: '元に戻す', run: undo }, { onClose: () => send() });
}

export function restore(ids) {
  return removeFromView(ids, '復元エラー', (part) => api.restore(part),
    (done) => `${countText(done)}をライブラリに戻しました。サムネイルは非表示にしたときに削除されています`, '戻すことが',
    (done) => ({ label: 'サムネイルを作る', run: () => rebuildThumbnails(done, false) }));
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

/**
 * Applies a tag text change (text, record) => text to the page's records and refreshes tree and
 * view; tagFilter: the tag filter to take first.
 */
function applyTags(ids, change, tagFilter) {
  updateRecords(ids, (record) => {
    const text = change(record.tags, record);
    if (text !== record.tags) { record.tags = text; refreshRecordTags(record); }
  }, { tags: true, fields: ['tags'], tagFilter });
}

/** Runs the opposite of a tag change; `then` brings the page's records into step. */
async function undoTags(call, then) {
  const done = await guarded(async () => { await call(); return true; });
  if (!done) return;
  then();
  toast('タグの変更を元に戻しました', 'info');
}

/**
 * The exact texts, as { video_id, tags }, of the page's records that `change` alters: what
 * undoes a change that no tag operation reverses (a rename merges items, a clearing drops them).
 */
function textsBefore(list, change) {
  return list.filter((r) => (change(r.tags) ?? '') !== (r.tags ?? '')).map((r) => ({ video_id: r.id, tags: r.tags ?? '' }));
}

/** The toast's undo that puts those texts back, in one request; tagFilter() gives the tag filter to take with them. */
function restoreTexts(before, tagFilter = () => undefined) {
  if (before.length === 0) return null;
  const texts = new Map(before.map((c) => [c.video_id, c.tags]));
  return {
    label: '元に戻す',
    run: () => undoTags(() => api.setTagsBatch(before), () => applyTags([...texts.keys()], (_, r) => texts.get(r.id), tagFilter())),
  };
}

export async function saveTags(id, text) {
  const before = state.byId.get(id)?.tags ?? '';
  await api.setTags(id, text);
  applyTags([id], () => text);
  if (before !== text) {
    toast(`「${nameOf(id)}」のタグを保存しました`, 'success',
      { label: '元に戻す', run: () => undoTags(() => api.setTags(id, before), () => applyTags([id], () => before)) });
  }
}

/** The ids whose tag list holds `tag` itself. */
function holding(ids, tag) {
  return records(ids).filter((r) => r._tags.includes(tag)).map((r) => r.id);
}

export async function bulkAddTag(ids, tag) {
  const had = new Set(holding(ids, tag));
  await api.bulkAddTag(ids, tag);
  applyTags(ids, (text) => addTagToText(text, tag));
  const added = ids.filter((id) => !had.has(id));
  toast(`${countText(ids)}にタグ「${tag}」を追加しました`, 'success', added.length === 0 ? null : {
    label: '元に戻す',
    run: () => undoTags(() => api.bulkRemoveTag(added, tag), () => applyTags(added, (text) => removeTagFromText(text, tag))),
  });
}

export async function bulkRemoveTag(ids, tag) {
  const had = holding(ids, tag);
  await api.bulkRemoveTag(ids, tag);
  applyTags(ids, (text) => removeTagFromText(text, tag));
  toast(`${countText(ids)}からタグ「${tag}」を外しました`, 'success', had.length === 0 ? null : {
    label: '元に戻す',
    run: () => undoTags(() => api.bulkAddTag(had, tag), () => applyTags(had, (text) => addTagToText(text, tag))),
  });
}

export async function renameTag(oldTag, newTag) {
  const rename = (text) => renameTagInText(text, oldTag, newTag);
  // The rename reaches the list not in view too (the hidden videos, or the library seen from
  // the hidden list): its texts are read first, so that the undo puts every one of them back.
  const others = await api.videos(!state.showIgnored).catch(() => []);
  const before = [...textsBefore(state.records, rename), ...textsBefore(Array.isArray(others) ? others : [], rename)];
  await api.renameTag(oldTag, newTag);
  // The filter moves with its tag before the tree is built again, which would drop the old name.
  const filter = state.tag;
  const moved = filter != null && (filter === oldTag || filter.startsWith(`${oldTag}/`)) ? newTag + filter.slice(oldTag.length) : null;
  renameOpen(oldTag, newTag);          // its open branches stay open under the new name
  applyTags(before.map((c) => c.video_id), rename, moved ?? undefined);
  toast(`タグ「${oldTag}」を「${newTag}」に変更しました`, 'success',
    restoreTexts(before, () => {
      renameOpen(newTag, oldTag);
      return moved != null && state.tag === moved ? filter : undefined;
    }));
}

export async function clearAutoTags(ids) {
  if (ids.length === 0) return;
  const ok = await confirmDialog({
    title: '自動タグを消去',
    message: `${countText(ids)}の動画から、「人物_」で始まる自動タグを消去します。`,
    confirmLabel: '自動タグを消去',
  });
  if (!ok) return;
  const before = textsBefore(records(ids), clearAutoTagsInText);
  const done = await guarded(async () => { await api.clearAutoTags(ids); return true; });
  if (!done) return;
  applyTags(ids, clearAutoTagsInText);
  toast(`${countText(ids)}の自動タグを消去しました`, 'success', restoreTexts(before));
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
  const before = textsBefore(records(ids), () => '');
  const done = await guarded(async () => { await api.clearTags(ids); return true; });
  if (!done) return;
  applyTags(ids, () => '');
  toast(`${countText(ids)}のタグを消去しました`, 'success', restoreTexts(before));
}
