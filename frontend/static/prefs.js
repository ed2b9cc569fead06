// The page's preferences (sort, view, filters, panel sizes, card size), kept on the server
// through /api/ui-settings and restored on load. Unknown or malformed values are ignored.
import { api } from './api.js';
import { SORT_KEYS } from './catalogue.js';
import { readFind } from './find.js';
import { readListColumns } from './list_columns.js';
import { restorePrefs, state, subscribe } from './state.js';

const SAVE_DELAY = 600;
let timer = 0;
let lastSaved = '';

const TREE_OPEN_KEPT = 300;      // the tree's open branches kept, the latest opened last

const clampInt = (value, min, max) => (Number.isInteger(value) && value >= min && value <= max ? value : undefined);

/** The preferences object as stored. */
export function collectPrefs() {
  return {
    version: 1,
    sort: { key: state.sortKey, dir: state.sortDir },
    view: state.view,
    card_size: state.cardSize,
    filters: { min_stars: state.minStars, thumbs: state.thumbs, untagged: state.untaggedOnly, find: state.find },
    saved_searches: state.savedSearches,
    panels: { sidebar_width: state.sidebarWidth, sidebar_collapsed: state.sidebarCollapsed, log_height: state.logHeight, log_open: state.logOpen },
    tree: { open: state.treeOpen },
    list_columns: state.listColumns,
    tasks: { follow_scan: state.followUp },
  };
}

/** State changes for a stored preferences object; only sound values are taken. */
export function readPrefs(saved) {
  const out = {};
  if (!saved || typeof saved !== 'object' || Array.isArray(saved)) return out;
  const { sort = {}, filters = {}, panels = {}, tasks = {} } = saved;
  if (SORT_KEYS[sort.key]) out.sortKey = sort.key;
  if (sort.dir === 'asc' || sort.dir === 'desc') out.sortDir = sort.dir;
  if (saved.view === 'grid' || saved.view === 'list') out.view = saved.view;
  out.cardSize = clampInt(saved.card_size, 150, 420);
  out.minStars = clampInt(filters.min_stars, 0, 5);
  if (['all', 'with', 'without', 'unreadable'].includes(filters.thumbs)) out.thumbs = filters.thumbs;
  if (typeof filters.untagged === 'boolean') out.untaggedOnly = filters.untagged;
  if (filters.find && typeof filters.find === 'object') out.find = readFind(filters.find);
  if (Array.isArray(saved.saved_searches)) {
    out.savedSearches = saved.saved_searches
      .filter((s) => s && typeof s.name === 'string' && s.name !== '')
      .slice(-30)
      .map((s) => ({ name: s.name, query: typeof s.query === 'string' ? s.query : '', find: readFind(s.find) }));
  }
  out.sidebarWidth = clampInt(panels.sidebar_width, 180, 560);
  if (typeof panels.sidebar_collapsed === 'boolean') out.sidebarCollapsed = panels.sidebar_collapsed;
  out.listColumns = readListColumns(saved.list_columns);
  out.logHeight = clampInt(panels.log_height, 80, 1200);
  if (typeof panels.log_open === 'boolean') out.logOpen = panels.log_open;
  if (Array.isArray(saved.tree?.open)) out.treeOpen = saved.tree.open.filter((p) => typeof p === 'string' && p !== '').slice(-TREE_OPEN_KEPT);
  if (typeof tasks?.follow_scan === 'boolean') out.followUp = tasks.follow_scan;
  for (const key of Object.keys(out)) if (out[key] === undefined) delete out[key];
  return out;
}

async function save({ keepalive = false } = {}) {
  clearTimeout(timer);
  timer = 0;
  const prefs = collectPrefs();
  const text = JSON.stringify(prefs);
  if (text === lastSaved) return;
  try {
    await api.saveUiSettings(prefs, { keepalive });
    lastSaved = text;
  } catch {
    // Preferences are a convenience; a failed save is tried again at the next change.
  }
}

/** Loads the stored preferences into the state (before the first listing is drawn). */
export async function loadPrefs() {
  try {
    const saved = await api.uiSettings();
    restorePrefs(readPrefs(saved));
  } catch {
    // Defaults serve.
  }
  lastSaved = JSON.stringify(collectPrefs());
}

export function initPrefs() {
  const later = () => {
    clearTimeout(timer);
    timer = setTimeout(save, SAVE_DELAY);
  };
  subscribe('prefs', later);
  subscribe('kept', later);
  // A change still waiting for its save goes out as the page goes away, in a request that
  // outlives the page.
  const flush = () => { if (timer) save({ keepalive: true }); };
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'hidden') flush(); });
}
