// The "重複候補" view: groups of videos that look like copies of one another (from the frame
// hashes the server keeps), side by side with what tells them apart, and one click to keep one
// copy and hide or delete the others. The copy suggested for keeping is the one with the most
// pixels, then the higher bit rate, the larger file, the more stars.
import { api } from './api.js';
import { confirmDialog, openDialog } from './dialogs.js';
import { el } from './dom.js';
import { formatCount, formatDuration, formatSize, formatStars } from './format.js';
import { reloadListing } from './listing.js';
import { resolutionText } from './media_info.js';
import { taskStarted } from './task_toasts.js';
import { guarded, toast } from './toast.js';

/** The index of the copy to suggest keeping in a group of videos with their media rows. */
export function suggestedKeep(videos, mediaById) {
  const score = (v) => {
    const m = mediaById.get(v.id) || {};
    return [(m.width || 0) * (m.height || 0), m.bit_rate || 0, Number(v.file_size) || 0, Number(v.star_count) || 0];
  };
  let best = 0;
  for (let i = 1; i < videos.length; i += 1) {
    const a = score(videos[i]);
    const b = score(videos[best]);
    const k = a.findIndex((x, j) => x !== b[j]);
    if (k >= 0 && a[k] > b[k]) best = i;
  }
  return best;
}

function copyCard(video, media, suggested, onKeep) {
  const cover = el('img', { class: 'dup-cover', alt: '', loading: 'lazy', src: `/thumbnails/${Math.trunc(video.id)}.jpg` });
  cover.addEventListener('error', () => cover.remove());
  return el('li', { class: `dup-copy${suggested ? ' dup-suggested' : ''}` },
    el('div', { class: 'dup-cover-box' }, cover),
    el('div', { class: 'dup-name', title: video.filename ?? '' }, video.filename ?? '（名前なし）'),
    el('div', { class: 'dup-path', title: video.file_path ?? '' }, video.file_path ?? ''),
    el('dl', { class: 'dup-facts' },
      el('dt', {}, 'サイズ'), el('dd', {}, formatSize(video.file_size)),
      el('dt', {}, '解像度'), el('dd', {}, resolutionText(media)),
      el('dt', {}, '長さ'), el('dd', {}, formatDuration(video.duration)),
      el('dt', {}, '評価'), el('dd', {}, formatStars(video.star_count))),
    suggested ? el('div', { class: 'dup-badge' }, 'おすすめ') : null,
    el('button', { type: 'button', class: 'button-primary', dataset: { action: 'dup-keep' }, onclick: onKeep }, 'これを残す'));
}

async function keepOnly(group, keep, refresh) {
  const others = group.filter((v) => v.id !== keep.id);
  const choice = await openDialog({
    title: 'ほかのコピーをどうしますか',
    body: [
      el('p', { class: 'dialog-message' }, `「${keep.filename ?? ''}」を残し、ほかの ${others.length} 件を整理します。`),
      el('ul', { class: 'dup-others' }, others.map((v) => el('li', {}, v.file_path ?? ''))),
    ],
    actions: [
      { label: 'キャンセル', value: 'cancel', autofocus: true },
      { label: '非表示にする', value: 'hide', kind: 'primary' },
      { label: 'ファイルを削除', value: 'delete', kind: 'danger' },
    ],
  });
  const ids = others.map((v) => v.id);
  if (choice === 'hide') {
    await guarded(async () => {
      await api.hide(ids);
      toast(`${formatCount(ids.length)} 件を非表示にしました（非表示リストから戻せます）`, 'success');
    });
  } else if (choice === 'delete') {
    const sure = await confirmDialog({
      title: 'ファイルを削除',
      message: `${formatCount(ids.length)} 件のファイルをディスクから削除します。元に戻せません。`,
      confirmLabel: '削除する',
      danger: true,
    });
    if (!sure) return;
    await guarded(async () => {
      await api.deleteFiles(ids);
      toast(`${formatCount(ids.length)} 件のファイルを削除しました`, 'success');
    });
  } else {
    return;
  }
  reloadListing();
  await refresh();
}

/** Opens the view; it reads the groups each time it opens and after every change. */
export async function openDuplicates() {
  const distance = el('select', { id: 'dup-distance', 'aria-label': '似ている度合い' },
    [[2, '厳しく'], [6, 'ふつう'], [12, 'ゆるく']].map(([value, label]) =>
      el('option', { value: String(value), selected: value === 6 ? true : null }, label)));
  const summary = el('p', { class: 'dup-summary', 'aria-live': 'polite' }, '読み込み中…');
  const list = el('ol', { class: 'dup-groups' });

  const refresh = async () => {
    summary.textContent = '読み込み中…';
    const result = await guarded(async () => {
      const [dups, media] = await Promise.all([api.duplicates(Number(distance.value)), api.videoMedia()]);
      return { groups: dups.groups, mediaById: new Map(media.map((m) => [m.id, m])) };
    });
    if (!result) return;
    list.replaceChildren();
    const { groups, mediaById } = result;
    summary.textContent = groups.length === 0
      ? '重複の候補は見つかりませんでした。サムネイルを作ってから「ハッシュ計算」を実行すると、古い動画も対象になります。'
      : `${formatCount(groups.length)} 組の重複候補があります。`;
    for (const group of groups) {
      const best = suggestedKeep(group.videos, mediaById);
      list.append(el('li', { class: 'dup-group' },
        el('ul', { class: 'dup-copies' }, group.videos.map((v, i) =>
          copyCard(v, mediaById.get(v.id), i === best, () => keepOnly(group.videos, v, refresh))))));
    }
  };
  distance.addEventListener('change', refresh);

  const hashButton = el('button', { type: 'button', dataset: { action: 'dup-start-hashes' } }, 'ハッシュ計算');
  hashButton.addEventListener('click', () => guarded(async () => {
    await api.startHashes();
    taskStarted('ハッシュ計算', 'ハッシュ計算を開始しました。終わったら「再読み込み」を押してください。');
  }));
  const reload = el('button', { type: 'button', dataset: { action: 'dup-reload' }, onclick: refresh }, '再読み込み');

  const opened = openDialog({
    title: '重複候補',
    className: 'modal-duplicates',
    body: [el('div', { class: 'dup-toolbar' }, el('label', { for: 'dup-distance' }, '判定'), distance, reload, hashButton), summary, list],
    actions: [{ label: '閉じる', value: 'close', kind: 'plain' }],
  });
  await refresh();
  return opened;
}
