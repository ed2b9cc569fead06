// What the server says of each listed folder before any scan (POST /api/folders/check): the
// words for a folder that is not there, and the marks under the settings dialog's folder list,
// brought up to date as the list is edited.
import { api } from './api.js';
import { el } from './dom.js';

/** The words for one checked folder ({folder, state, reason}), or null when it is there. */
export function folderProblem(entry) {
  if (!entry || entry.state === 'ok') return null;
  const name = entry.folder === '' ? '（空のフォルダ名）' : entry.folder;
  if (entry.state === 'not_found') return `フォルダが見つかりません: ${name}`;
  if (entry.state === 'not_folder') return `フォルダではなくファイルです: ${name}`;
  if (entry.state === 'unreadable') return `フォルダを読み取れません: ${name}${entry.reason ? `（${entry.reason}）` : ''}`;
  return `フォルダを確認できません: ${name}`;
}

const PAUSE = 400;        // typing pauses this long before the list is checked again

/**
 * The marks for the folder list typed in `field`: a list element that names each folder that
 * is not there, checked now and again after each pause in typing. Returns { node, refresh }.
 */
export function folderMarks(field) {
  const node = el('ul', { class: 'folder-marks', id: 'settings-folder-marks', 'aria-live': 'polite', hidden: true });
  let asked = 0;
  let timer = 0;
  const refresh = async () => {
    const mine = ++asked;
    let reply;
    try {
      reply = await api.checkFolders(field.value);
    } catch {
      return;  // an older server, or a moment without it: no marks rather than wrong ones
    }
    if (mine !== asked) return;  // a later edit has asked again
    const problems = (Array.isArray(reply.folders) ? reply.folders : []).map(folderProblem).filter(Boolean);
    node.replaceChildren(...problems.map((text) => el('li', { class: 'folder-mark' }, text)));
    node.hidden = problems.length === 0;
    node.dataset.checked = '1';
  };
  field.addEventListener('input', () => { clearTimeout(timer); timer = setTimeout(refresh, PAUSE); });
  refresh();
  return { node, refresh };
}
