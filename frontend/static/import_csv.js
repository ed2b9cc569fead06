// The CSV import as the user meets it: what the file would change is shown first and asked
// about, the import's toast offers to take it back, and so does the settings dialog until the
// next import (the server keeps what the last one replaced).
import { api } from './api.js';
import { confirmDialog } from './dialogs.js';
import { el } from './dom.js';
import { formatCount } from './format.js';
import { reloadListing } from './listing.js';
import { guarded, toast } from './toast.js';

const shown = (text) => (text == null || text === '' ? '（なし）' : String(text));
const starText = (n) => (n == null ? '（なし）' : `★${n}`);

/** One line of the preview's sample: the file name, then each field that changes, before → after. */
function sampleLine({ id, filename, tags, star_count: stars }) {
  const parts = [];
  if (tags[0] !== tags[1]) parts.push(`タグ ${shown(tags[0])} → ${shown(tags[1])}`);
  if (stars[0] !== stars[1]) parts.push(`評価 ${starText(stars[0])} → ${starText(stars[1])}`);
  return el('li', {}, el('span', { class: 'import-sample-name' }, filename ?? `ID ${id}`), `: ${parts.join('、')}`);
}

/** The preview's summary and sample as the confirmation's detail. */
function previewDetail(preview) {
  const counts = `変わらない動画 ${formatCount(preview.unchanged)} 件、見つからない ID ${formatCount(preview.unknown)} 件`;
  const detail = el('div', { class: 'import-preview' }, el('p', {}, counts));
  if (preview.sample.length > 0) {
    const more = preview.changes > preview.sample.length ? `（先頭の ${formatCount(preview.sample.length)} 件）` : '';
    detail.append(el('p', {}, `変わる内容${more}:`), el('ul', { class: 'import-sample' }, ...preview.sample.map(sampleLine)));
  }
  return detail;
}

/** Puts back what the last import replaced. */
export async function undoLastImport() {
  const reply = await guarded(() => api.undoImportCsv());
  if (!reply) return;
  const kept = reply.skipped ? `（読み込みのあとに変更された ${formatCount(reply.skipped)} 件はそのままです）` : '';
  toast(`${reply.message ?? '元に戻しました'}${kept}`, 'success');
  reloadListing();
}

/** Previews `file`, asks, imports it; resolves true when it was imported. */
export async function importCsvFile(file) {
  const preview = await guarded(() => api.previewImportCsv(file));
  if (!preview) return false;
  if (preview.changes === 0) {
    toast(`${formatCount(preview.rows)} 行を読みましたが、変わる動画はありませんでした`, 'info');
    return false;
  }
  const ok = await confirmDialog({
    title: 'CSV の読み込み',
    message: `${formatCount(preview.changes)} 件の動画のタグと評価を書き換えます（${formatCount(preview.rows)} 行）。`,
    detail: previewDetail(preview),
    confirmLabel: `${formatCount(preview.changes)} 件を書き換える`,
  });
  if (!ok) return false;
  const reply = await guarded(() => api.importCsv(file));
  if (!reply) return false;
  toast(reply.message ?? '読み込みました', 'success', { label: '元に戻す', run: undoLastImport });
  reloadListing();
  return true;
}
