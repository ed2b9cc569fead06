// The first run's one step, shown in the results area while the catalogue is empty: a folder
// field (filled with the server's suggestion: a listed folder that is there, else the user's
// videos folder), the folder chooser beside it, and "スキャン開始", which adds the folder to
// the listed folders and starts the scan. The field is the way where the desktop has no
// folder chooser; a folder that is not there is told at the field before anything is saved.
import { api } from './api.js';
import { fieldMessage } from './dialogs.js';
import { el } from './dom.js';
import { appendFolder, folderListError } from './settings_dialog.js';
import { launchKind } from './task_launch.js';
import { guarded } from './toast.js';
import { folderProblem } from './folder_checks.js';

let step = null;          // built once, so that a redraw of the results keeps what was typed
let suggested = false;    // the suggestion was asked for

/** The folder list text with `folder` added once (the untouched default list is replaced). */
export function withFolder(listText, folder) {
  const listed = String(listText ?? '').split(/[\n,]/).map((line) => line.trim());
  return listed.includes(folder) ? String(listText) : appendFolder(listText, folder);
}

async function suggest(field, hint) {
  suggested = true;
  let reply;
  try {
    reply = await api.folderSuggestion();
  } catch {
    return;  // an older server: the field starts empty
  }
  if (!reply?.folder || field.value.trim() !== '') return;
  field.value = reply.folder;
  if (reply.source === 'videos') fieldMessage(hint, 'ユーザーのビデオ フォルダを候補にしました。別のフォルダも指定できます。');
}

async function chooseInto(field, error, chooser) {
  chooser.disabled = true;
  try {
    const reply = await api.selectFolder();
    if (reply.folder) {
      field.value = reply.folder;
      fieldMessage(error, null);
    }
  } catch (failure) {
    fieldMessage(error, `フォルダ選択画面を開けませんでした（${failure.message}）。フォルダのパスを入力してください。`);
    field.focus();
  } finally {
    chooser.disabled = false;
  }
}

async function startScan(field, error, start) {
  const folder = field.value.trim();
  const refuse = (text) => {
    fieldMessage(error, text);
    field.setAttribute('aria-invalid', 'true');
    field.focus();
  };
  if (folder === '') { refuse('スキャンするフォルダを入力してください。'); return; }
  start.disabled = true;
  try {
    const checked = await guarded(() => api.checkFolders(folder));
    if (!checked) return;
    const problem = folderProblem(checked.folders?.[0]);
    if (problem) { refuse(problem); return; }
    const current = await guarded(() => api.settings());
    if (!current) return;
    const list = withFolder(current.video_dir ?? '', folder);
    const listError = folderListError(list);
    if (listError) { refuse(listError); return; }
    if (list !== current.video_dir && !(await guarded(() => api.saveSettings(list, current.thumb_size ?? 640)))) return;
    await launchKind('scan');
  } finally {
    start.disabled = false;
  }
}

/** The step's element (the same one each time it is asked for). */
export function firstRunStep() {
  if (step) {
    if (!suggested) suggest(step.field, step.hint);
    return step.node;
  }
  const field = el('input', {
    id: 'first-run-folder', type: 'text', spellcheck: 'false', autocomplete: 'off',
    placeholder: '例: D:\\Videos', 'aria-describedby': 'first-run-hint first-run-error',
  });
  const hint = el('p', { class: 'field-hint', id: 'first-run-hint', hidden: true });
  const error = el('p', { class: 'field-error', id: 'first-run-error', role: 'alert', hidden: true });
  const chooser = el('button', { type: 'button', dataset: { action: 'first-run-choose' } }, 'フォルダを選択');
  const start = el('button', { type: 'submit', class: 'button-primary', dataset: { action: 'first-run-scan' } }, 'スキャン開始');
  field.addEventListener('input', () => { fieldMessage(error, null); field.removeAttribute('aria-invalid'); });
  chooser.addEventListener('click', () => chooseInto(field, error, chooser));
  const form = el('form', { class: 'first-run', 'aria-labelledby': 'first-run-title', novalidate: true },
    el('p', { class: 'state-title', id: 'first-run-title' }, 'まだ動画が登録されていません'),
    el('p', { class: 'state-text' }, '動画のあるフォルダを指定して「スキャン開始」を押すと、その中の動画を登録します。'),
    el('label', { class: 'field-label', for: 'first-run-folder' }, '動画フォルダ'),
    el('div', { class: 'first-run-row' }, field, chooser),
    hint, error,
    el('div', { class: 'state-actions' },
      el('button', { type: 'button', dataset: { action: 'open-settings' } }, '設定を開く'),
      start));
  form.addEventListener('submit', (event) => { event.preventDefault(); startScan(field, error, start); });
  step = { node: form, field, hint };
  suggest(field, hint);
  return form;
}
