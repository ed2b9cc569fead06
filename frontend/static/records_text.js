// The page's records as the JSON text of a listing (without the page's own "_" fields), to be
// kept in the browser. A whole listing is written in slices, each its own short task at an
// idle moment, so that keeping 100,000 records never holds the page's thread for long.

const SLICE = 1000;              // records per slice: a few milliseconds of JSON.stringify each
const TASK_MS = 12;              // slices go on in one idle moment for about this long, at most

/** The record fields to write: those of the first records, without the page's own. */
function fieldsOf(records) {
  const fields = new Set();
  for (const record of records.slice(0, 50)) for (const key of Object.keys(record)) if (!key.startsWith('_')) fields.add(key);
  return [...fields];
}

/** A few records (a screenful) as JSON text, at once. */
export function recordsText(records) {
  if (records.length === 0) return '[]';
  return JSON.stringify(records, fieldsOf(records));
}

/** Resolves at the next idle moment (or after a second at the latest) with its deadline, if any. */
function idle() {
  return new Promise((resolve) => {
    if (window.requestIdleCallback) requestIdleCallback(resolve, { timeout: 1000 });
    else setTimeout(() => resolve(null), 0);
  });
}

/**
 * The records as the bytes of their JSON text (a Blob), written slice by slice at idle moments.
 * Resolves null when `signal` is aborted first (the records changed again; a later write follows).
 */
export async function recordsBlob(records, signal) {
  const fields = fieldsOf(records);
  const parts = ['['];
  for (let start = 0; start < records.length;) {
    const deadline = await idle();
    if (signal.aborted) return null;
    const began = performance.now();
    do {
      const text = JSON.stringify(records.slice(start, start + SLICE), fields);
      if (start > 0) parts.push(',');
      parts.push(new Blob([text.slice(1, -1)]));
      start += SLICE;
    } while (start < records.length && performance.now() - began < TASK_MS && deadline && deadline.timeRemaining() > TASK_MS);
  }
  parts.push(']');
  return new Blob(parts, { type: 'application/json' });
}
