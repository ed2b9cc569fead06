// The detailed filter as plain data and its test on a record: several tags (all of, any of,
// none of, each matching its sub-tags), ranges of length (minutes), size (GB), date added and
// stars, a folder (matching the folders below it), and the picture's resolution class and
// orientation (a video whose file details are unknown matches none of these two), and the
// watched state (`watched`: 'unwatched', 'partial' or 'watched'; absent for any). A range
// whose lower end lies above its upper end is left out: the other conditions still apply.
import { mediaOf, orientation, resolutionClass } from './media_info.js';
import { matchesTagPath } from './tags.js';
import { viewOf } from './views.js';
import { watchState } from './watch_state.js';

/** The folder of a path (either separator), without the file name. */
export function folderOf(path) {
  const text = String(path ?? '');
  const cut = Math.max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  return cut > 0 ? text.slice(0, cut) : '';
}

const GB = 1024 ** 3;

/** The empty filter: nothing is left out. */
export function emptyFind() {
  return { all: [], any: [], not: [], minutes: [null, null], gigabytes: [null, null], added: ['', ''], stars: [null, null], folder: '', resolutions: [], orientations: [] };
}

const has = (value) => value !== null && value !== undefined && value !== '';

/** The ranges of the filter, by their field. */
export const RANGE_FIELDS = ['minutes', 'gigabytes', 'added', 'stars'];

/**
 * True for a range whose lower end lies above its upper end (60〜10): it could match nothing,
 * so it is taken as a mistake, shown as such and left out of the filter.
 */
export function rangeInverted([lo, hi]) {
  return has(lo) && has(hi) && lo > hi;
}

/** True for a range that filters: one end or both given, and not inverted. */
export function rangeApplies(range) {
  return (has(range[0]) || has(range[1])) && !rangeInverted(range);
}

/** True when the filter leaves anything out. */
export function findActive(find) {
  if (!find) return false;
  return find.all.length > 0 || find.any.length > 0 || find.not.length > 0 || find.folder !== ''
    || (find.resolutions ?? []).length > 0 || (find.orientations ?? []).length > 0 || Boolean(find.watched)
    || RANGE_FIELDS.some((field) => rangeApplies(find[field]));
}

const within = (value, range, scale = 1) => {
  if (!rangeApplies(range)) return true;
  const [lo, hi] = range;
  return (!has(lo) || value >= lo * scale) && (!has(hi) || value <= hi * scale);
};

/** Whether a prepared record passes the filter. Tags match with their sub-tags; the folder matches with the folders below it. */
export function matchesFind(record, find) {
  const tags = record._tags;
  if (find.all.length > 0 && !find.all.every((t) => matchesTagPath(tags, t))) return false;
  if (find.any.length > 0 && !find.any.some((t) => matchesTagPath(tags, t))) return false;
  if (find.not.length > 0 && find.not.some((t) => matchesTagPath(tags, t))) return false;
  if (!within(record.duration ?? 0, find.minutes, 60)) return false;
  if (!within(record.file_size ?? 0, find.gigabytes, GB)) return false;
  if (!within(Math.max(0, Math.min(5, record.star_count ?? 0)), find.stars)) return false;
  if (rangeApplies(find.added)) {
    const day = String(record.added_at ?? '').slice(0, 10);
    if (has(find.added[0]) && day < find.added[0]) return false;
    if (has(find.added[1]) && day > find.added[1]) return false;
  }
  if (find.folder !== '') {
    const dir = folderOf(record.file_path);
    if (dir !== find.folder && !dir.startsWith(`${find.folder}/`) && !dir.startsWith(`${find.folder}\\`)) return false;
  }
  if (find.watched && watchState(viewOf(record.id)) !== find.watched) return false;
  const resolutions = find.resolutions ?? [];
  const orientations = find.orientations ?? [];
  if (resolutions.length > 0 || orientations.length > 0) {
    const media = mediaOf(record.id);
    if (resolutions.length > 0 && !resolutions.includes(resolutionClass(media))) return false;
    if (orientations.length > 0 && !orientations.includes(orientation(media))) return false;
  }
  return true;
}

