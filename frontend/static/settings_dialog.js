// The settings dialog: the video folder list (one per line, with the folder chooser), the
// thumbnail width, the film strip's frame count, CSV export and import, the database backup, and shutdown and restart.
import { api } from './api.js';
import { confirmDialog, fieldMessage, openDialog } from './dialogs.js';
import { el, saveBlob } from './dom.js';
import { stopServerState } from './heartbeat.js';
import { importCsvFile, undoLastImport } from './import_csv.js';
import { setDisplay, state } from './state.js';
import { stripFramesField } from './strip_settings_field.js';
import { guarded, toast, toastError } from './toast.js';
import { refreshWatchStatus, watchSettingsPart } from './watch_status.js';

export const THUMB_MIN = 16;
export const THUMB_MAX = 3840;

/** The width typed, as a whole number from 16 to 3840, or null. */
export function parseThumbWidth(text) {
  const trimmed = String(text ?? '').trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return value >= THUMB_MIN && value <= THUMB_MAX ? value : null;
}

/** The folder list a new catalogue starts with, before the user has chosen one. */
export const DEFAULT_FOLDERS = 'C:\\Videos';

/**
 * Folder list text with `folder` on a line of its own at the end; the untouched default list
 * is replaced rather than kept, so that no scan goes on looking for a folder nobody chose.
 */
export function appendFolder(text, folder) {
  const body = String(text ?? '').replace(/\s+$/, '');
  return body === '' || body.trim() === DEFAULT_FOLDERS ? folder : `${body}\n${folder}`;
}

/** A message telling why the folder list cannot be saved, or null. The server splits the list at commas. */
export function folderListError(text) {
  const bad = String(text ?? '').split('\n').map((line) => line.trim()).find((line) => line.includes(','));
  if (bad == null) return null;
  return `カンマ（,）を含むフォルダは登録できません:「${bad}」。フォルダ名からカンマを除くか、その上のフォルダを指定してください。`;
}

/**
 * First start: the folder chooser, the chosen folder saved in place of the default list, then
 * the scan. `scan` starts it (the task dock's launcher). Resolves false when nothing was chosen.
 */
export async function chooseFolderAndScan(scan) {
  const current = await guarded(() => api.settings());
  if (!current) return false;
  const chosen = await guarded(() => api.selectFolder());
  if (!chosen?.folder) return false;
  const list = appendFolder(current.video_dir ?? '', chosen.folder);
  const error = folderListError(list);
  if (error) { toast(error, 'error'); return false; }
  const saved = await guarded(() => api.saveSettings(list, current.thumb_size ?? 640));
  if (!saved) return false;
  await scan();
  return true;
}

function section(title, ...children) {
  return el('section', { class: 'settings-section' }, el('h3', {}, title), ...children);
}

// Where the catalogue file lives, with a button that shows it in its folder; no section when
// the server cannot tell.
function catalogueSection(location) {
  if (!location?.path) return [];
  return [section('カタログの場所',
    el('div', { class: 'field-row' },
      el('code', { class: 'catalogue-path', id: 'settings-catalogue-path' }, location.path),
      el('button', { type: 'button', dataset: { action: 'open-catalogue-folder' } }, 'フォルダを開く')),
    el('p', { class: 'field-hint' }, 'タグ・評価・設定はこのファイルにあります。別のフォルダから起動すると、別のカタログになります。'))];
}

export async function openSettings() {
  const [current, location, strips] = await Promise.all([
    guarded(() => api.settings()), api.catalogueLocation().catch(() => null), api.stripSettings().catch(() => null)]);
  if (!current) return;
  const stripFrames = stripFramesField(strips);

  const folders = el('textarea', { id: 'settings-folders', rows: '5', spellcheck: 'false', 'aria-describedby': 'settings-folders-hint' });
  folders.value = current.video_dir ?? '';
  const choose = el('button', { type: 'button', dataset: { action: 'choose-folder' } }, 'フォルダを選択');
  choose.addEventListener('click', async () => {
    choose.disabled = true;
    choose.textContent = '選択中…';
    try {
      const reply = await api.selectFolder();
      if (reply.folder) folders.value = appendFolder(folders.value, reply.folder);
    } catch (error) {
      toastError(error);
    } finally {
      choose.disabled = false;
      choose.textContent = 'フォルダを選択';
    }
  });

  const width = el('input', {
    id: 'settings-thumb-width', type: 'number', min: String(THUMB_MIN), max: String(THUMB_MAX), step: '1',
    inputmode: 'numeric', required: true, 'aria-describedby': 'settings-thumb-hint settings-thumb-error',
  });
  width.value = String(current.thumb_size ?? 640);
  const widthError = el('p', { class: 'field-error', id: 'settings-thumb-error', role: 'alert', hidden: true });
  width.addEventListener('input', () => { fieldMessage(widthError, null); width.removeAttribute('aria-invalid'); });

  const importInput = el('input', { type: 'file', accept: '.csv,text/csv', hidden: true, id: 'settings-import-file' });
  importInput.addEventListener('change', async () => {
    const file = importInput.files?.[0];
    importInput.value = '';
    if (!file) return;
    await importCsvFile(file);
  });

  const foldersError = el('p', { class: 'field-error', id: 'settings-folders-error', role: 'alert', hidden: true });
  folders.setAttribute('aria-describedby', 'settings-folders-hint settings-folders-error');
  folders.addEventListener('input', () => { fieldMessage(foldersError, null); folders.removeAttribute('aria-invalid'); });
  const followUp = el('input', { type: 'checkbox', id: 'settings-follow-up' });
  followUp.checked = state.followUp;
  const watch = watchSettingsPart();

  const body = [
    section('動画フォルダ',
      el('label', { class: 'field-label', for: 'settings-folders' }, '管理する動画フォルダ（1 行に 1 つ）'),
      folders,
      el('div', { class: 'field-row' },
        el('p', { class: 'field-hint', id: 'settings-folders-hint' }, 'スキャンとフォルダタグはここに書いたフォルダの中を探します。'),
        choose),
      foldersError),
    section('スキャンのあと',
      el('label', { class: 'check-row', for: 'settings-follow-up' }, followUp, '新しい動画があれば、続けて情報補完・サムネイル生成・フィルムストリップ生成を行う')),
    watch.section,
    section('サムネイル',
      el('label', { class: 'field-label', for: 'settings-thumb-width' }, 'サムネイルの幅（ピクセル）'),
      el('div', { class: 'field-row field-row-start' }, width,
        el('p', { class: 'field-hint', id: 'settings-thumb-hint' }, `${THUMB_MIN}〜${THUMB_MAX} の整数。次に作るサムネイルから使われます。`)),
      widthError,
      ...stripFrames.nodes),
    section('データ',
      el('div', { class: 'button-row' },
        el('button', { type: 'button', dataset: { action: 'export-csv' } }, 'タグと評価を CSV に書き出す'),
        el('button', { type: 'button', dataset: { action: 'import-csv' } }, 'CSV から読み込む…'),
        el('button', { type: 'button', dataset: { action: 'undo-import' } }, '直前の CSV 読み込みを元に戻す'),
        el('button', { type: 'button', dataset: { action: 'backup-db' } }, 'データベースをバックアップ'),
        importInput),
      el('p', { class: 'field-hint' }, 'CSV の読み込みは ID で動画を照合し、変わる内容を確かめてからタグと評価を上書きします。次に読み込むまでは元に戻せます。')),
    ...catalogueSection(location),
    section('Kestrava の終了と再起動',
      el('div', { class: 'button-row' },
        el('button', { type: 'button', class: 'button-danger-quiet', dataset: { action: 'restart' } }, '再起動'),
        el('button', { type: 'button', class: 'button-danger-quiet', dataset: { action: 'shutdown' } }, '終了')),
      el('p', { class: 'field-hint' }, '終了すると実行中のタスクも止まり、このページは使えなくなります。')),
  ];

  const onAction = async (value, dialog) => {
    if (value !== 'save') return true;
    const listError = folderListError(folders.value);
    if (listError) {
      fieldMessage(foldersError, listError);
      folders.setAttribute('aria-invalid', 'true');
      folders.focus();
      return false;
    }
    const thumb = parseThumbWidth(width.value);
    if (thumb == null) {
      fieldMessage(widthError, `サムネイルの幅は ${THUMB_MIN}〜${THUMB_MAX} の整数で入力してください。`);
      width.setAttribute('aria-invalid', 'true');
      width.focus();
      return false;
    }
    if (!stripFrames.check()) return false;
    try {
      await stripFrames.save();
      const reply = await api.saveSettings(folders.value, thumb);
      toast(reply.message ?? '保存しました', 'success');
      if (followUp.checked !== state.followUp) setDisplay({ followUp: followUp.checked });
      await watch.save();
      // The watcher reads the folder list every 2 s: the dock tells the new list after that.
      setTimeout(refreshWatchStatus, 2500);
    } catch (error) {
      toastError(error);
      return false;
    }
    dialog.dataset.saved = '1';
    return true;
  };

  const pending = openDialog({
    title: '設定',
    className: 'modal-settings',
    body,
    actions: [{ label: 'キャンセル', value: 'cancel' }, { label: '保存', value: 'save', kind: 'primary' }],
    onAction,
  });
  const dialog = document.querySelector('dialog.modal-settings');
  dialog.addEventListener('click', async (event) => {
    const button = event.target.closest('button[data-action]');
    if (!button) return;
    const action = button.dataset.action;
    if (action === 'export-csv') { const file = await guarded(() => api.exportCsv()); if (file) saveBlob(file); }
    else if (action === 'backup-db') { const file = await guarded(() => api.backupDb()); if (file) saveBlob(file); }
    else if (action === 'import-csv') importInput.click();
    else if (action === 'undo-import') await undoLastImport();
    else if (action === 'open-catalogue-folder') await guarded(() => api.openCatalogueFolder());
    else if (action === 'shutdown' || action === 'restart') {
      const closed = await lifecycle(action);
      if (closed) dialog.querySelector('[data-action="dialog-dismiss"]').click();
    }
  });
  folders.focus();
  await pending;
}

async function lifecycle(action) {
  const restart = action === 'restart';
  const ok = await confirmDialog({
    title: restart ? 'Kestrava を再起動' : 'Kestrava を終了',
    message: restart
      ? 'Kestrava を再起動します。数秒後に新しいページがブラウザで開きます。'
      : 'Kestrava を終了します。',
    detail: restart
      ? '実行中のタスクは中断されます。このタブは閉じてかまいません。'
      : '実行中のタスクは中断され、このページは使えなくなります。もう一度使うときは Kestrava を起動し直してください。',
    confirmLabel: restart ? '再起動する' : '終了する',
    danger: true,
  });
  if (!ok) return false;
  stopServerState(restart ? 'restart' : 'shutdown');
  if (restart) await api.restart(); else await api.shutdown();
  return true;
}
