// While thumbnails are made: records shown without a cover whose set is now complete get it.
// The server journals every set a task completes; the page reads the journal on from its
// cursor, which it takes at start-up and carries from one task to the next, so that sets
// completed before the first status poll saw the task are not missed. Only when the journal no
// longer holds all that came after the cursor are the sets tested once (incomplete_thumbs).
import { api } from './api.js';
import { state, updateRecords } from './state.js';

const COVER_POLL = 2500;

let coverTimer = 0;
let coverCursor = null;          // where the journal of completed sets is read on; null until taken

/** Starts reading the journal every few seconds, unless that runs already. */
export function watchCovers() {
  if (coverTimer) return;
  if (coverCursor == null) takeCoverCursor();
  const tick = async () => {
    try {
      await readCompletedSets();
    } catch {
      // The next tick, or the reload at the end, brings the covers.
    }
    if (coverTimer) coverTimer = setTimeout(tick, COVER_POLL);
  };
  coverTimer = setTimeout(tick, COVER_POLL);
}

export function stopCoverWatch() {
  clearTimeout(coverTimer);
  coverTimer = 0;
}

/** The journal's newest entry as the cursor: what was completed before is in the listing already. */
export async function takeCoverCursor() {
  try {
    const reply = await api.completedThumbs('latest');
    if (coverCursor == null && validCursor(reply.next)) coverCursor = reply.next;
  } catch {
    // Taken again when a watch starts.
  }
}

const validCursor = (value) => Number.isSafeInteger(value) && value >= 0;

async function readCompletedSets() {
  // The hidden list shows no covers being made; the cursor waits for the library.
  if (state.showIgnored) return;
  if (coverCursor == null) { await takeCoverCursor(); return; }
  const reply = await api.completedThumbs(coverCursor);
  if (!validCursor(reply.next)) return;
  let done;
  if (reply.too_old) {
    const listed = await api.incompleteThumbs();
    const incomplete = new Set(Array.isArray(listed.ids) ? listed.ids : []);
    done = state.records.filter((r) => !incomplete.has(r.id)).map((r) => r.id);
  } else {
    done = Array.isArray(reply.ids) ? reply.ids : [];
  }
  if (state.showIgnored) return;   // the view changed meanwhile: read again in the library
  coverCursor = reply.next;
  const fresh = done.filter((id) => {
    const record = state.byId.get(id);
    return record != null && record.has_thumbnail !== true;
  });
  if (fresh.length > 0) updateRecords(fresh, (record) => { record.has_thumbnail = true; }, { fields: ['has_thumbnail'] });
}
