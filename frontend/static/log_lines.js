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

/**
 * The rule by which the log opens itself: a line that says something failed. That is the end
 * of a task that failed ("エラー: …"), a record an operation could not handle ("…エラー (ID:n): …"),
 * a file or folder that could not be read ("  開けません: …", "  フォルダを読めません: …"), and any
 * line about something unreadable ("読めない"). A skipped folder ("⚠️ "), a warning ("…警告 …") and
 * a count of failures in a summary ("作成: 3件 / 開けません: 0件") are not errors: the lines
 * before them said it, or nothing failed.
 */
export function isErrorLine(line) {
  const message = messageOf(line).trimStart();
  return message.startsWith('エラー') || /エラー \(ID:\d+\)/.test(message)
    || message.startsWith('開けません: ') || message.startsWith('フォルダを読めません: ')
    || message.includes('読めない');
}
