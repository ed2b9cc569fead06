// The last listing of each list (the library, the hidden list), kept in the browser's
// IndexedDB with the catalogue version it was read at, so that the page can show it at once
// on the next visit and then check it against the server. A listing is kept as the bytes of
// its JSON (a Blob): stored without being copied on the page's thread, and read back by the
// browser's own JSON reader, much faster than 100,000 objects would be. Every failure (no IndexedDB,
// a full disk, a private window) makes the page load the listing from the server as before.

const DB_NAME = 'kestrava-page';
const STORE = 'listings';

let opening = null;

function openDb() {
  opening ??= new Promise((resolve) => {
    try {
      const request = indexedDB.open(DB_NAME, 1);
      request.onupgradeneeded = () => request.result.createObjectStore(STORE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
  return opening;
}

const keyOf = (showIgnored) => (showIgnored ? 'hidden' : 'library');

/**
 * { version, bytes } kept for the list, or null. head: the first screenful of the list as it
 * was last shown (a few hundred records in their order), kept beside it to be shown first.
 */
export async function readKept(showIgnored, { head = false } = {}) {
  const db = await openDb();
  if (!db) return null;
  return new Promise((resolve) => {
    try {
      const request = db.transaction(STORE, 'readonly').objectStore(STORE).get(keyOf(showIgnored) + (head ? ':head' : ''));
      request.onsuccess = () => {
        const value = request.result;
        resolve(value && value.bytes instanceof Blob && typeof value.version === 'string' ? value : null);
      };
      request.onerror = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

/** The records of a kept entry, or null when they cannot be read. */
export async function readRecords(entry) {
  if (!entry) return null;
  try {
    const list = await new Response(entry.bytes).json();
    return Array.isArray(list) ? list : null;
  } catch {
    return null;
  }
}

/** Keeps the list's JSON (a Blob or a text; or its head's) with the version it stands for. Resolves when stored (or failed). */
export async function keep(showIgnored, version, json, { head = false } = {}) {
  const bytes = typeof json === 'string' ? new Blob([json], { type: 'application/json' }) : json;
  const db = await openDb();
  if (!db) return;
  await new Promise((resolve) => {
    try {
      const tx = db.transaction(STORE, 'readwrite');
      tx.objectStore(STORE).put({ version, bytes, savedAt: Date.now() }, keyOf(showIgnored) + (head ? ':head' : ''));
      tx.oncomplete = () => resolve();
      tx.onerror = () => resolve();
      tx.onabort = () => resolve();
    } catch {
      resolve();
    }
  });
}

/** A version no server reports: the listing was changed here after it was read, so it is shown and then checked again. */
export function editedVersion(version) {
  return `edited:${version}`;
}
