// The page's state in one place and a tiny change notification. Modules read `state`
// directly and change it only through the functions here, which say what changed.
import { filterSorted, foldAhead, prepareRecord, resortChanged, sortedRecords, SORT_KEYS } from './catalogue.js';
import { buildTagTree } from './tags.js';
import { viewOf } from './views.js';
import { resumeOrder } from './watch_state.js';

export const state = {
  records: [],            // the listing in view (ordinary or hidden), prepared
  byId: new Map(),
  loaded: false,          // a listing has arrived at least once
  partial: false,         // only the first screenful of a kept listing is shown so far
  showIgnored: false,
  query: '',
  tag: null,              // tag path filter, or null for all
  untaggedOnly: false,
  minStars: 0,
  thumbs: 'all',
  find: null,             // the detailed filter (find_filter.js), or null
  resumeShelf: false,     // "続きを見る": only videos with a resume point, most recently watched first
  savedSearches: [],      // [{ name, query, find }]
  sortKey: 'added',
  sortDir: 'desc',
  view: 'grid',
  cardSize: 220,
  sidebarWidth: 260,
  sidebarCollapsed: false, // the user's choice for windows wide enough to show the sidebar
  listColumns: {},        // list_columns.js: { key: { width, hidden } } as the user set them
  logHeight: 140,
  logOpen: false,         // as the user left it; an error line opens it
  treeOpen: [],           // the tag tree's open branches (tree_open.js)
  followUp: true,         // after a scan with new videos, the metadata refresh and the thumbnails follow
  visible: [],            // records after filter and sort
  selection: new Set(),   // ids
  anchorId: null,         // start of a shift range
  focusId: null,
  thumbVersion: 0,        // bumped when thumbnails may have changed on disk
  tree: buildTagTree([]),
};

const listeners = new Map();

/** topic: 'records' | 'view' | 'options' | 'selection' | 'focus' | 'prefs' | 'kept' (only to be saved) | 'thumbs' | 'media' | 'mode' | 'edited' (the page changed records itself) */
export function subscribe(topic, listener) {
  if (!listeners.has(topic)) listeners.set(topic, new Set());
  listeners.get(topic).add(listener);
}

function emit(topic) {
  for (const listener of listeners.get(topic) ?? []) listener();
}

// The records in sort order, made again only when the records, their values or the sort change:
// a search or a filter then only filters.
let order = null;

function recomputeView() {
  order = sortedRecords(state.records, state, order);
  state.visible = filterSorted(order, state);
  if (state.resumeShelf) state.visible = resumeOrder(state.visible, viewOf);
  if (state.focusId != null && !state.byId.has(state.focusId)) state.focusId = null;
  emit('view');
}

function recomputeTree() {
  state.tree = buildTagTree(state.records);
}

/**
 * A new listing. partial: only the first screenful (a kept head), the whole list follows.
 * prepared: every record has been through prepareRecord already.
 */
export function setRecords(records, showIgnored, { partial = false, prepared = false } = {}) {
  state.partial = partial;
  state.records = prepared ? records : records.map(prepareRecord);
  state.byId = new Map();
  for (const r of state.records) state.byId.set(r.id, r);
  state.showIgnored = showIgnored;
  state.loaded = true;
  for (const id of [...state.selection]) if (!state.byId.has(id)) state.selection.delete(id);
  if (state.anchorId != null && !state.byId.has(state.anchorId)) state.anchorId = null;
  // The tag tree of a large list is built just after the first cards are drawn.
  if (records.length < 5000 || partial) recomputeTree();
  else { state.tree = buildTagTree([]); treeLater(); }
  emit('records');
  recomputeView();
  emit('selection');
  if (!partial) foldAhead(state.records);
}

// Two frames on: the cards drawn in the next frame are on screen before the tree's work starts.
let treeTimer = 0;
function treeLater() {
  cancelAnimationFrame(treeTimer);
  treeTimer = requestAnimationFrame(() => {
    treeTimer = requestAnimationFrame(() => setTimeout(() => {
      recomputeTree();
      if (state.tag != null && !state.tree.paths.has(state.tag)) state.tag = null;
      emit('records');
    }, 0));
  });
}

/**
 * Changes the records named by `ids` (those in the listing) with `change(record)`, then lets
 * the tree and the view follow. fields: the record fields `change` may write; when the sort
 * is by none of them, the sorted order is kept. tags: the tag lists changed (the tree is made
 * again). tagFilter: the tag filter to take first (a renamed tag's filter moves with it).
 */
export function updateRecords(ids, change, options = {}) {
  const changed = [];
  for (const id of ids) {
    const record = state.byId.get(id);
    if (record) { change(record); changed.push(record); }
  }
  recordsChanged(changed, options);
}

/** After `changed` records were changed in place (stars, tags): the tree and the view follow. */
function recordsChanged(changed, { tags = false, fields = null, tagFilter } = {}) {
  emit('edited');
  // A sorted field changed: the few records changed move to their places, or all are sorted again.
  if (!fields || fields.includes(sortField())) order = fields ? resortChanged(order, changed) : null;
  if (tagFilter !== undefined) state.tag = tagFilter;
  if (tags) {
    recomputeTree();
    if (state.tag != null && !state.tree.paths.has(state.tag)) state.tag = null;
    emit('records');
  }
  recomputeView();
}

/**
 * After the file details (media_info.js) were loaded again: a sort or filter by them is made
 * again; otherwise the drawn videos only show the new details ('media').
 */
export function mediaChanged() {
  const find = state.find;
  if (state.sortKey === 'resolution' || (find && ((find.resolutions ?? []).length > 0 || (find.orientations ?? []).length > 0))) {
    order = null;
    recomputeView();
  } else emit('media');
}

/** After the list of unreadable videos (unreadable.js) was loaded again: the filter by it is made again; otherwise the drawn cards show the reasons. */
export function unreadableChanged() {
  if (state.thumbs === 'unreadable') recomputeView();
  else emit('media');
}

/** The record field the sort reads, or null for a sort by what the page never changes (name, resolution). */
function sortField() {
  return SORT_KEYS[state.sortKey]?.field ?? null;
}

/** After the player's views (views.js) changed: the drawn videos show the new resume points and marks. */
export function viewsChanged() {
  if (state.resumeShelf || state.find?.watched) recomputeView();
  else emit('media');
}

/** Takes records out of the page's listing (hidden, restored, unregistered, deleted). */
export function removeRecords(ids) {
  emit('edited');
  const gone = new Set(ids);
  state.records = state.records.filter((r) => !gone.has(r.id));
  for (const id of gone) { state.byId.delete(id); state.selection.delete(id); }
  if (gone.has(state.anchorId)) state.anchorId = null;
  recomputeTree();
  if (state.tag != null && !state.tree.paths.has(state.tag)) state.tag = null;
  emit('records');
  recomputeView();
  emit('selection');
}

/** Puts records back into the page's listing (an undone hide); ids already there are left. */
export function addRecords(records) {
  const fresh = records.filter((r) => !state.byId.has(r.id)).map(prepareRecord);
  if (fresh.length === 0) return;
  emit('edited');
  state.records = state.records.concat(fresh);
  for (const r of fresh) state.byId.set(r.id, r);
  recomputeTree();
  emit('records');
  recomputeView();
}

/** Changes filter or sort options: { query, tag, untaggedOnly, minStars, thumbs, sortKey, sortDir }. */
export function setViewOptions(changes) {
  Object.assign(state, changes);
  if (changes.sortKey && !changes.sortDir && SORT_KEYS[changes.sortKey]) {
    state.sortDir = SORT_KEYS[changes.sortKey].defaultDir;
  }
  recomputeView();
  emit('options');
  emit('prefs');
}

/** The stored preferences, taken before anything is drawn: nobody is told. */
export function restorePrefs(prefs) {
  Object.assign(state, prefs);
}

/** Goes to the other list (the library or the hidden list): no tag filter, selection or focus carried over. */
export function enterList(showIgnored) {
  state.showIgnored = showIgnored;
  state.tag = null;
  state.selection.clear();
  state.focusId = null;
  emit('mode');
}

/** Preferences that only need keeping (the tree's open branches): nothing on the page is drawn again. */
export function keepPrefs(changes) {
  Object.assign(state, changes);
  emit('kept');
}

/** Display preferences that do not change which records are in view. */
export function setDisplay(changes) {
  Object.assign(state, changes);
  emit('prefs');
}

export function setSelection(ids, anchorId = state.anchorId) {
  state.selection = new Set(ids);
  state.anchorId = anchorId;
  emit('selection');
}

export function setFocus(id) {
  if (state.focusId === id) return;
  state.focusId = id;
  emit('focus');
}

export function bumpThumbnails() {
  state.thumbVersion += 1;
  emit('thumbs');
}

/** The ids an action on "the selection" applies to: the selection, else the focused video. */
export function targetIds() {
  if (state.selection.size > 0) return selectionInViewOrder();
  return state.focusId != null ? [state.focusId] : [];
}

/**
 * The selection in the order of the view, found by asking the selection about each record in
 * view (no index of the view is built); selected ids out of view come first, in the order
 * they were selected.
 */
function selectionInViewOrder() {
  const { selection, visible } = state;
  const inView = [];
  for (let i = 0; i < visible.length && inView.length < selection.size; i += 1) {
    if (selection.has(visible[i].id)) inView.push(visible[i].id);
  }
  if (inView.length === selection.size) return inView;
  const seen = new Set(inView);
  return [...selection].filter((id) => !seen.has(id)).concat(inView);
}

/** How many videos targetIds() would give, without building the list. */
export function targetCount() {
  return state.selection.size > 0 ? state.selection.size : state.focusId != null ? 1 : 0;
}

export function focusedIndex() {
  if (state.focusId == null) return -1;
  return state.visible.findIndex((r) => r.id === state.focusId);
}
