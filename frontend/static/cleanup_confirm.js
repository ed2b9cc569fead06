// The missing-file cleanup's confirmation: what it would remove, folder by folder, from the
// server's preview; the videos of folders that cannot be reached are kept unless the user
// says otherwise. A server without the preview gets the plain confirmation.
import { api } from './api.js';
import { confirmDialog } from './dialogs.js';
import { el } from './dom.js';
import { formatCount } from './format.js';
import { toast, toastError } from './toast.js';

async function confirmPlainCleanup(label) {
  const ok = await confirmDialog({
    title: label,
    message: 'ファイルが見つからない動画の登録を、タグや評価ごと削除します。',
    detail: '接続されていないドライブやネットワーク上の動画も「見つからない」とみなされます。ドライブを接続してから実行してください。',
    confirmLabel: '整理する',
    danger: true,
  });
  return ok ? () => api.cleanGhosts(false) : null;
}

/**
 * The name a preview entry is shown by. The records under no listed folder come as an entry
 * with an empty `folder` (marked `outside_listed`, with `within` the folder holding them all).
 */
export function folderName(entry) {
  if (entry.outside_listed || entry.folder === '') {
    const where = entry.within ? `${entry.within}（設定の動画フォルダ以外）` : '設定の動画フォルダ以外の場所';
    return entry.outside_listed || entry.within ? where : '（空のフォルダ名）';
  }
  return entry.folder;
}

/** Asks; resolves the cleanup's launch (a function giving its reply) when the user agreed, else null. */
export async function confirmCleanup(label) {
  let preview;
  try {
    preview = await api.cleanGhostsPreview();
  } catch (error) {
    if (error.kind === 'http' && error.status === 404) return confirmPlainCleanup(label);
    toastError(error);
    return null;
  }
  const folders = Array.isArray(preview.folders) ? preview.folders : [];
  const missing = Number(preview.missing) || 0;
  const unreachable = folders.filter((f) => !f.reachable && f.missing > 0);
  // What keep_unreachable spares: the server counts files it cannot examine in reachable folders too.
  const kept = preview.unreachable !== undefined ? Number(preview.unreachable) || 0
    : unreachable.reduce((n, f) => n + (Number(f.missing) || 0), 0);
  const removable = missing - kept;
  if (missing === 0) { toast('ファイルが見つからない動画はありません。', 'success'); return null; }
  const folderLine = (f) => {
    const name = folderName(f);
    if (!f.reachable) return `${name} に接続できません: ${formatCount(f.missing)} 件は残します`;
    const unreadable = Number(f.unreadable) || 0;
    const gone = `${name}: ${formatCount(f.missing - unreadable)} 件が見つかりません`;
    return unreadable > 0 ? `${gone}、${formatCount(unreadable)} 件は読めないため残します` : gone;
  };
  const lines = el('ul', { class: 'cleanup-folders' }, folders.filter((f) => f.missing > 0).map((f) =>
    el('li', { class: f.reachable && !(Number(f.unreadable) > 0) ? null : 'unreachable' }, folderLine(f))));
  const removeAll = el('input', { type: 'checkbox', id: 'cleanup-remove-unreachable' });
  const extra = kept > 0
    ? el('label', { class: 'check-row', for: 'cleanup-remove-unreachable' }, removeAll, '接続できないフォルダの動画も削除する')
    : null;
  const ok = await confirmDialog({
    title: label,
    message: `ファイルが見つからない ${formatCount(removable)} 件の登録を、タグや評価ごと削除します。`,
    detail: [lines, extra],
    confirmLabel: '整理する',
    danger: true,
  });
  if (!ok) return null;
  const keepUnreachable = !removeAll.checked;
  return () => api.cleanGhosts(keepUnreachable);
}
