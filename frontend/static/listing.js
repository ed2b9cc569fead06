// Loading the listing from the server into the page's state. The last listing of each list is
// kept (in memory while the page is open, in IndexedDB across visits) with the catalogue
// version it was read at: opening the page or switching lists shows the kept listing at once,
// then asks the server for its version and loads the listing again only when it differs.
// Changes made on the page while a load was under way start one more load, so that a reply
// read before the change never overwrites it. Once the list in view agrees with the server
// (checked, and loaded again when it differed), the document gets a "listingchecked" event.
import { api } from './api.js';
import { serverVersion, startFirstLoad, takeFirstLoad } from './early_listing.js';
import { editedVersion, keep, readKept, readRecords } from './kept_listing.js';
import { firstInView, prepareRecord } from './catalogue.js';
import { recordsBlob, recordsText } from './records_text.js';
import { enterList, setRecords, state, subscribe } from './state.js';
import { toastError } from './toast.js';

const SAVE_DELAY = 2500;

let pending = null;
let again = false;
const memory = new Map();       // showIgnored -> { version, records }
let edits = 0;                  // changes made on the page to the records
let saveTimer = 0;
const writing = new Map();      // showIgnored -> AbortController of the edited list's write under way

const HEAD_SIZE = 240;

/** Keeps the first screenful of the list in view, in its order, to be shown first next time. */
function keepHead() {
  const held = memory.get(state.showIgnored);
  if (!held || state.partial) return;
  keep(state.showIgnored, held.version, recordsText(state.visible.slice(0, HEAD_SIZE)), { head: true });
}

/**
 * Takes a listing read from the server: keeps it with the version read before it. The keeping
 * (a copy of its bytes into IndexedDB) waits for an idle moment, after the list has been drawn.
 */
function adoptFresh(showIgnored, version, { records, bytes }) {
  const list = Array.isArray(records) ? records : [];
  if (version) {
    writing.get(showIgnored)?.abort();     // an edited copy being written is older than this
    memory.set(showIgnored, { version, records: list });
    bytes.then((blob) => whenIdle(() => keep(showIgnored, version, blob)), () => {});
  }
  return list;
}

async function loadFresh(showIgnored, version) {
  return adoptFresh(showIgnored, version, await api.videosWithBytes(showIgnored));
}

/** Loads the listing in view (ordinary or hidden). Calls that overlap share one load plus one more. */
export function reloadListing() {
  if (pending) { again = true; return pending; }
  pending = (async () => {
    try {
      do {
        again = false;
        const showIgnored = state.showIgnored;
        const editsBefore = edits;
        const version = await serverVersion();
        const records = await loadFresh(showIgnored, version);
        if (showIgnored !== state.showIgnored || edits !== editsBefore) { again = true; continue; }
        setRecords(records, showIgnored);
        edits = 0;
        keepHead();
      } while (again);
    } catch (error) {
      if (error.kind !== 'network') toastError(error);
    } finally {
      pending = null;
    }
  })();
  return pending;
}

/** Runs `work` once the page has nothing else to do (or after a few seconds at the latest). */
function whenIdle(work) {
  if (window.requestIdleCallback) requestIdleCallback(work, { timeout: 3000 }); else setTimeout(work, 200);
}

/** Resolves once the frame after the next has begun: what was drawn before is on screen. */
function afterPaint() {
  return new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

function announceChecked() {
  document.dispatchEvent(new Event('listingchecked'));
}

/**
 * The first load of the page: the kept listing at once when there is one, then a load from the
 * server only when the server's version is another.
 */
export async function openListing() {
  await openFirstList();
  announceChecked();
}

async function openFirstList() {
  const start = takeFirstLoad() ?? startFirstLoad();
  // The first screenful first (a few hundred records), then the whole kept list.
  const first = await readRecords(await start.head);
  if (first && first.length > 0) {
    setRecords(first, false, { partial: true });
    await afterPaint();
  }
  const loaded = await start.fresh.catch(() => null);
  const fresh = loaded && adoptFresh(false, loaded.version, loaded.reply);
  if (fresh) {
    // Its first screen at once, found without sorting the whole list; then the whole list.
    setRecords(firstInView(fresh.map(prepareRecord), state, HEAD_SIZE), false, { partial: true });
    await afterPaint();
    setRecords(fresh, false, { prepared: true });
    keepHead();
    return;
  }
  const kept = await start.kept;
  const records = await readRecords(kept);
  if (!records) { await reloadListing(); return; }
  setRecords(records, false);
  memory.set(false, { version: kept.version, records });
  keepHead();
  const version = await start.version;
  if (version == null || version !== kept.version) await reloadListing();
}

/** Shows the kept copy of a list at once (when there is one) and checks it against the server. */
async function showKept(showIgnored) {
  const held = memory.get(showIgnored) ?? await readKept(showIgnored).then(async (k) => {
    const records = await readRecords(k);
    return records ? { version: k.version, records } : null;
  });
  if (showIgnored !== state.showIgnored) return;
  if (!held) {
    await reloadListing();
    announceChecked();
    return;
  }
  setRecords(held.records, showIgnored);
  const version = await serverVersion();
  if (showIgnored !== state.showIgnored) return;
  if (version == null || version !== held.version) await reloadListing();
  announceChecked();
}

/** Switches between the ordinary listing and the hidden list. */
export function showHiddenList(showIgnored) {
  if (state.showIgnored === showIgnored && state.loaded) return Promise.resolve();
  keepEdited();
  enterList(showIgnored);
  return showKept(showIgnored);
}

/** After changes made on the page: the list in view is kept as edited (shown at once next time, then checked). */
function keepEdited() {
  clearTimeout(saveTimer);
  saveTimer = 0;
  const held = memory.get(state.showIgnored);
  if (!held || held.edited === edits || edits === 0) return;
  const version = editedVersion(held.version.replace(/^edited:/, ''));
  memory.set(state.showIgnored, { version, records: state.records, edited: edits });
  const showIgnored = state.showIgnored;
  const records = state.records;
  const write = new AbortController();
  writing.get(showIgnored)?.abort();
  writing.set(showIgnored, write);
  recordsBlob(records, write.signal).then((blob) => {
    if (writing.get(showIgnored) === write) writing.delete(showIgnored);
    if (blob) return keep(showIgnored, version, blob);
    return undefined;
  });
}

/** Counts the page's own changes to the records; they are kept a little after the last one. The head follows the sort and filters. */
export function initListingKeeper() {
  let headTimer = 0;
  subscribe('options', () => { clearTimeout(headTimer); headTimer = setTimeout(keepHead, 1000); });
  subscribe('edited', () => {
    edits += 1;
    writing.get(state.showIgnored)?.abort();    // its records are changing: the next keeping writes them
    clearTimeout(saveTimer);
    saveTimer = setTimeout(keepEdited, SAVE_DELAY);
  });
}
