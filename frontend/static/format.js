// Formatters for what the cards and rows show: lengths, sizes, dates, counts, stars.

const numberFormat = new Intl.NumberFormat('ja-JP');

export function formatCount(n) {
  return numberFormat.format(n);
}

/** Seconds to "m:ss" or "h:mm:ss"; an unmeasured length (0 or less) shows as "--:--". */
export function formatDuration(seconds) {
  const total = Math.floor(Number(seconds) || 0);
  if (total <= 0) return '--:--';
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  const ss = String(s).padStart(2, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${ss}` : `${m}:${ss}`;
}

/** Bytes in binary units, three significant figures at most: "812 KB", "1.21 GB". */
export function formatSize(bytes) {
  let value = Number(bytes) || 0;
  if (value < 1024) return `${Math.round(value)} B`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let unit = -1;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${value.toFixed(digits)} ${units[unit]}`;
}

/** "YYYY-MM-DDTHH:MM:SS(.ffffff)" to "YYYY/MM/DD HH:MM"; anything else shows as "—". */
export function formatDateTime(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})/.exec(text || '');
  return m ? `${m[1]}/${m[2]}/${m[3]} ${m[4]}:${m[5]}` : '—';
}

export function formatDate(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(text || '');
  return m ? `${m[1]}/${m[2]}/${m[3]}` : '—';
}

/** Five star glyphs, filled up to the count (clamped to 0..5). */
export function formatStars(count) {
  const n = Math.max(0, Math.min(5, Math.trunc(Number(count) || 0)));
  return '★'.repeat(n) + '☆'.repeat(5 - n);
}

export function starsLabel(count) {
  const n = Math.max(0, Math.min(5, Math.trunc(Number(count) || 0)));
  return n === 0 ? '評価なし' : `評価 ${n}`;
}
