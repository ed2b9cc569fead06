// The tag list as the server keeps it ("a, b, c"; "/" separates the levels of a tag), the
// page's rules for tag input, and the tag tree built from every video's list.
// The editing functions follow the server's own rules, so that the page can show a change
// at once without reloading a listing of 100,000 records.

export const AUTO_TAG_PREFIX = '人物_';

/**
 * True for the white space the server trims from tag items: exactly U+0009-000D, U+001C-0020,
 * U+0085, U+00A0, U+1680, U+2000-200A, U+2028, U+2029, U+202F, U+205F and U+3000 (String's
 * own trim also takes U+FEFF and leaves U+0085 and U+001C-001F, so the page would show items
 * the server does not store).
 */
function isSpace(c) {
  return (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x20) || c === 0x85 || c === 0xa0 || c === 0x1680
    || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000;
}

/** The text without white space at either end, as the server trims it. */
export function trimText(text) {
  const s = String(text ?? '');
  let start = 0;
  let end = s.length;
  while (start < end && isSpace(s.charCodeAt(start))) start += 1;
  while (end > start && isSpace(s.charCodeAt(end - 1))) end -= 1;
  return start === 0 && end === s.length ? s : s.slice(start, end);
}

/** The items of a stored tag text, trimmed, in order; empty items and duplicates stay. */
export function readTagList(text) {
  if (text == null || text === '') return [];
  return String(text).split(',').map(trimText);
}

/** Items joined with ", "; no items, or one empty item, give the empty text. */
export function writeTagList(items) {
  if (items.length === 0 || (items.length === 1 && items[0] === '')) return '';
  return items.join(', ');
}

/** The distinct non-empty tags of a stored text, for display and filtering; a new list each call (callers may change it). */
export function visibleTags(text) {
  if (text == null || text === '') return [];
  const list = String(text);
  if (!list.includes(',')) {   // one tag: most lists, read 100,000 times when a listing arrives
    const tag = trimText(list);
    return tag === '' ? [] : [tag];
  }
  const tags = [];
  for (const tag of readTagList(list)) if (tag !== '' && !tags.includes(tag)) tags.push(tag);
  return tags;
}

/** A message telling why `raw` cannot be a tag, or null when it can. */
export function tagInputError(raw) {
  const tag = trimText(raw);
  if (tag === '') return 'タグを入力してください。';
  if (tag.includes(',')) return 'タグにカンマ（,）は使えません。区切りが必要なときは「/」で階層にしてください。';
  if (tag.startsWith('/') || tag.endsWith('/') || tag.includes('//')) {
    return '「/」の前後にはタグ名が必要です（例: 人物/山田）。';
  }
  return null;
}

/** True when a tag list holds `path` itself or one of its sub-tags. */
export function matchesTagPath(tags, path) {
  const prefix = `${path}/`;
  return tags.some((tag) => tag === path || tag.startsWith(prefix));
}

/** The rule for adding a tag to a list of items: appended at the end unless already held. True when added. */
export function appendTag(items, tag) {
  if (items.includes(tag)) return false;
  items.push(tag);
  return true;
}

export function addTagToText(text, tag) {
  const items = readTagList(text);
  return appendTag(items, tag) ? writeTagList(items) : text;
}

export function removeTagFromText(text, tag) {
  const items = readTagList(text);
  const at = items.indexOf(tag);
  if (at < 0) return text;
  items.splice(at, 1);
  return writeTagList(items);
}

/** Renames `oldTag` and its sub-tags; duplicates merge. Unchanged text when nothing matched. */
export function renameTagInText(text, oldTag, newTag) {
  if (text == null || text === '') return text;
  const prefix = `${oldTag}/`;
  let matched = false;
  const renamed = readTagList(text).map((item) => {
    if (item === oldTag) { matched = true; return newTag; }
    if (item.startsWith(prefix)) { matched = true; return newTag + item.slice(oldTag.length); }
    return item;
  });
  return matched ? writeTagList([...new Set(renamed)]) : text;
}

export function clearAutoTagsInText(text) {
  if (text == null || text === '') return text;
  return writeTagList(readTagList(text).filter((item) => !item.startsWith(AUTO_TAG_PREFIX)));
}

/**
 * The tag tree of a set of prepared records (each with `_tags`). A node counts the videos
 * that hold its tag or any sub-tag, each video once.
 * Node: { name, path, count, children: Map<name, Node> }.
 */
export function buildTagTree(records) {
  const root = { name: '', path: '', count: records.length, children: new Map() };
  const nodes = new Map();
  let untagged = 0;
  for (const record of records) {
    const tags = record._tags;
    if (tags.length === 0) { untagged += 1; continue; }
    const counted = new Set();
    for (const tag of tags) {
      let parent = root;
      let path = '';
      for (const part of tag.split('/')) {
        path = path === '' && parent === root ? part : `${path}/${part}`;
        let node = nodes.get(path);
        if (!node) {
          node = { name: part, path, count: 0, children: new Map() };
          nodes.set(path, node);
          parent.children.set(part, node);
        }
        if (!counted.has(path)) { counted.add(path); node.count += 1; }
        parent = node;
      }
    }
  }
  return { root, untagged, paths: nodes };
}

/** Every tag path in use (full tags and their parents), for completion. */
export function allTagPaths(tree) {
  return [...tree.paths.keys()];
}
