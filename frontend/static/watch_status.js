// The folder watcher on the page: "監視中: N フォルダ" in the task dock, naming each folder
// that could not be watched and why, and its switch in the settings dialog. The watcher's own
// scans end like any scan, with an end line in the log, which task_status.js notices and
// answers with a reload of the listing.
import { api } from './api.js';
import { el } from './dom.js';

const POLL = 10000;

let timer = 0;

/** The dock's words for a watch status reply: { text, problems: [line], title }. */
export function describeWatch(status) {
  if (!status || status.enabled === false) return { text: 'フォルダ監視: オフ', problems: [], title: '設定でフォルダの監視をオンにできます' };
  const watched = Array.isArray(status.watched) ? status.watched.length : 0;
  const checked = Array.isArray(status.checked) ? status.checked : [];
  const unwatched = Array.isArray(status.unwatched) ? status.unwatched : [];
  const periodic = checked.length > 0 ? `（定期確認 ${checked.length}）` : '';
  const text = `監視中: ${watched} フォルダ${periodic}`;
  const problems = unwatched.map((u) => `${u.folder}: ${u.reason}`);
  const lines = [
    ...(status.watched ?? []).map((f) => `監視中: ${f}`),
    ...checked.map((c) => `定期確認（${c.drive || 'ネットワーク/リムーバブル'}）: ${c.folder}`),
    ...problems.map((p) => `監視できません: ${p}`),
  ];
  return { text, problems, title: lines.join('\n') };
}

function render(status) {
  const box = document.getElementById('watch-status');
  if (!box) return;
  const { text, problems, title } = describeWatch(status);
  box.querySelector('.watch-count').textContent = text;
  const problem = box.querySelector('.watch-problem');
  problem.hidden = problems.length === 0;
  problem.textContent = problems.length === 0 ? '' : `監視できません: ${problems.join(' / ')}`;
  box.title = title;
}

/** Reads the watcher's status now, and on from there. */
export async function refreshWatchStatus() {
  clearTimeout(timer);
  try {
    render(await api.watchStatus());
  } catch {
    // The dock keeps what it showed; the heartbeat tells when the server is gone.
  }
  timer = setTimeout(refreshWatchStatus, POLL);
}

/** Puts the watcher's line into the task dock, after the running task's status, and starts reading it. */
export function initWatchStatus() {
  const bar = document.querySelector('#task-dock .task-bar');
  if (!bar || document.getElementById('watch-status')) return;
  const box = el('div', { class: 'watch-status', id: 'watch-status', role: 'status' },
    el('span', { class: 'watch-count' }, ''),
    el('span', { class: 'watch-problem', hidden: true }, ''));
  bar.insertBefore(box, bar.querySelector('.log-toggle'));
  refreshWatchStatus();
}

/**
 * The settings dialog's part: a checkbox that switches the watcher, filled once its settings
 * have come. save() stores a change (nothing when unchanged) and resolves when done.
 */
export function watchSettingsPart() {
  const box = el('input', { type: 'checkbox', id: 'settings-watch', disabled: true });
  let loaded = null;
  api.watchSettings().then((s) => { loaded = Boolean(s.enabled); box.checked = loaded; box.disabled = false; }).catch(() => {});
  const section = el('section', { class: 'settings-section' }, el('h3', {}, 'フォルダの監視'),
    el('label', { class: 'check-row', for: 'settings-watch' }, box, '新しく入った動画を自動でスキャンする'),
    el('p', { class: 'field-hint' },
      'ローカルのフォルダは変更を監視し、ネットワークやリムーバブルのドライブは 10 分ごとに確かめます。追加と更新だけを行い、消えたファイルの整理は「リンク切れ整理」で行います。'));
  const save = async () => {
    if (loaded == null || box.checked === loaded) return;
    await api.saveWatchSettings(box.checked);
    loaded = box.checked;
    refreshWatchStatus();
  };
  return { section, save };
}
