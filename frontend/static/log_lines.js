// Telling which lines of the activity log are new since an earlier copy of it. The log keeps
// its last 300 lines, so a copy is matched by its last line.

/** The lines of `after` that came after the lines of `before`. */
export function linesAfter(before, after) {
  if (before.length === 0) return after.slice();
  const last = before[before.length - 1];
  for (let i = after.length - 1; i >= 0; i -= 1) {
    if (after[i] === last) return after.slice(i + 1);
  }
  return after.slice();
}

/** The message of a log line "[HH:MM:SS] message". */
export function messageOf(line) {
  const m = /^\[\d{2}:\d{2}:\d{2}\] ?/.exec(line);
  return m ? line.slice(m[0].length) : line;
}

/** True for the lines with which a task ends: "■ ..." or "エラー: ...". */
export function isEndLine(line) {
  const message = messageOf(line);
  return message.startsWith('■ ') || message.startsWith('エラー: ');
}
