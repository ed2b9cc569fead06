// The last listing of each list (the library, the hidden list), kept in the browser's
// IndexedDB with the catalogue version it was read at, so that the page can show it at once
// on the next visit and then check it against the server. A listing is kept as its JSON text:
// one string is stored and read much faster than 100,000 objects. Every failure (no IndexedDB,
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
 * { version, text } kept for the list, or null. head: the first screenful of the list as it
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
        resolve(value && typeof value.text === 'string' && typeof value.version === 'string' ? value : null);
      };
      request.onerror = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

/** Keeps the list's JSON text (or its head's) with the version it stands for. Resolves when stored (or failed). */
export async function keep(showIgnored, version, text, { head = false } = {}) {
  const db = await openDb();
  if (!db) return;
  await new Promise((resolve) => {
    try {
      const tx = db.transaction(STORE, 'readwrite');
      tx.objectStore(STORE).put({ version, text, savedAt: Date.now() }, keyOf(showIgnored) + (head ? ':head' : ''));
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
