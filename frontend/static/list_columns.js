// The list's columns: their defaults, the widths and choice the user kept, and which of them
// fit the room there is. Widths are in pixels at the page's base font size of 13 px and scale
// with the root font, as the rest of the page does on large screens. The name column takes
// the room the others leave. When the shown columns do not fit, the column of the lowest
// priority gives way first, and the header's menu says which columns gave way.

export const BASE_REM = 13;
export const NAME_MIN = 300;
export const COLUMN_GAP = 10;
export const WIDTH_MIN = 40;
export const WIDTH_MAX = 600;

/** In the order shown; priority: the higher, the longer a column stays when room is short. */
export const LIST_COLUMNS = [
  { key: 'name', label: '名前', sort: 'name' },
  { key: 'folder', label: 'フォルダ', width: 140, priority: 5 },
  { key: 'duration', label: '長さ', sort: 'duration', cls: 'num', width: 60, priority: 10 },
  { key: 'size', label: 'サイズ', sort: 'size', cls: 'num', width: 72, priority: 9 },
  { key: 'resolution', label: '解像度', sort: 'resolution', width: 124, priority: 6 },
  { key: 'stars', label: '評価', sort: 'stars', width: 80, priority: 8 },
  { key: 'plays', label: '再生回数', sort: 'plays', cls: 'num', width: 70, priority: 3 },
  { key: 'added', label: '追加日', sort: 'added', width: 124, priority: 4 },
  { key: 'modified', label: '更新日', sort: 'modified', width: 124, priority: 2 },
  { key: 'played', label: '最終再生', sort: 'played', width: 124, priority: 1 },
  { key: 'tags', label: 'タグ', width: 130, priority: 7 },
];

const BY_KEY = new Map(LIST_COLUMNS.map((c) => [c.key, c]));

/** The kept settings ({ key: { width, hidden } }) with only sound entries, or undefined when none is. */
export function readListColumns(saved) {
  if (!saved || typeof saved !== 'object' || Array.isArray(saved)) return undefined;
  const out = {};
  for (const [key, value] of Object.entries(saved)) {
    const column = BY_KEY.get(key);
    if (!column || column.key === 'name' || !value || typeof value !== 'object') continue;
    const entry = {};
    if (Number.isInteger(value.width) && value.width >= WIDTH_MIN && value.width <= WIDTH_MAX) entry.width = value.width;
    if (typeof value.hidden === 'boolean') entry.hidden = value.hidden;
    if (Object.keys(entry).length > 0) out[key] = entry;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

/** A column's width in base pixels: the kept one, else its default. */
export function columnWidth(key, settings) {
  return settings?.[key]?.width ?? BY_KEY.get(key).width;
}

/**
 * Which columns are drawn in `room` pixels (the row's inner width) at `scale` (root font / 13):
 * { shown: [column], squeezed: [keys that gave way], template } where template is the CSS
 * grid-template-columns of the shown ones. The name column is always shown.
 */
export function fitColumns(settings, room, scale = 1) {
  const wanted = LIST_COLUMNS.filter((c) => c.key === 'name' || !settings?.[c.key]?.hidden);
  const px = (c) => Math.round(columnWidth(c.key, settings) * scale);
  const need = (list) => Math.round(NAME_MIN * scale) + list.reduce((sum, c) => sum + (c.key === 'name' ? 0 : px(c)), 0) + COLUMN_GAP * (list.length - 1);
  const shown = [...wanted];
  const squeezed = [];
  while (need(shown) > room && shown.length > 1) {
    const weakest = shown.filter((c) => c.key !== 'name').reduce((a, b) => (b.priority < a.priority ? b : a));
    shown.splice(shown.indexOf(weakest), 1);
    squeezed.push(weakest.key);
  }
  const template = shown.map((c) => (c.key === 'name' ? `minmax(${Math.round(NAME_MIN * scale)}px, 1fr)` : `${px(c)}px`)).join(' ');
  return { shown, squeezed, template };
}

/** The settings with one column's width or visibility changed (a new object: the state takes it whole). */
export function withColumn(settings, key, change) {
  const next = { ...(settings ?? {}) };
  next[key] = { ...(next[key] ?? {}), ...change };
  return next;
}
