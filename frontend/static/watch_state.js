// A video's state as the page's player knows it, in three words the filter, the menu and the
// detail panel share: watched (the flag, whatever the resume point), partial (a resume point
// and not watched: what "続きを見る" lists) and unwatched (neither).

export const WATCH_STATES = [['unwatched', '未視聴'], ['partial', '途中'], ['watched', '視聴済み']];

/** 'watched', 'partial' or 'unwatched' for a row of GET /api/videos/views (null: no row). */
export function watchState(view) {
  if (view?.watched === true) return 'watched';
  if (view && view.position != null) return 'partial';
  return 'unwatched';
}

/** The label of a state ("未視聴"), or '' for none. */
export function watchStateLabel(value) {
  return WATCH_STATES.find(([key]) => key === value)?.[1] ?? '';
}

/**
 * The records with a resume point, most recently watched first (ties by id): the shelf
 * "続きを見る". viewOf(id) gives a record's row.
 */
export function resumeOrder(records, viewOf) {
  const rows = [];
  for (const record of records) {
    const view = viewOf(record.id);
    if (watchState(view) === 'partial') rows.push([record, view.last_watched ?? '']);
  }
  rows.sort((a, b) => (a[1] < b[1] ? 1 : a[1] > b[1] ? -1 : a[0].id - b[0].id));
  return rows.map(([record]) => record);
}
