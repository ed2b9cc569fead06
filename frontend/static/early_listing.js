// Loaded by the page before everything else, with only the two modules it needs: it starts
// reading the kept listing and asking the server for its version and its listing while the
// rest of the page's modules are still being fetched. listing.js takes what it started.
import { api } from './api.js';
import { readKept } from './kept_listing.js';

async function serverVersion() {
  try { return String((await api.catalogueVersion()).version); } catch { return null; }
}

/**
 * The reads the page's first load needs, started now: { head, kept, version, fresh }, where
 * fresh resolves { version, reply } (reply: api.videosWithBytes's) or rejects. The listing is
 * asked for at once (after the version, which must not be newer than it) and given up as soon
 * as a kept head is found: a first visit does not wait for IndexedDB.
 */
export function startFirstLoad() {
  const head = readKept(false, { head: true });
  const version = serverVersion();
  const giveUp = new AbortController();
  const fresh = version.then(async (v) => ({ version: v, reply: await api.videosWithBytes(false, giveUp.signal) }));
  fresh.catch(() => {});
  head.then((h) => { if (h) giveUp.abort(); });
  return { head, kept: readKept(false), version, fresh };
}

let early = startFirstLoad();

/** What startFirstLoad began when the page was opened, once; null afterwards. */
export function takeFirstLoad() {
  const taken = early;
  early = null;
  return taken;
}

export { serverVersion };
