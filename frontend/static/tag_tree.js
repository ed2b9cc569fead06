// The tag tree in the side panel: every tag in the listing, hierarchical by "/", with the
// number of videos under each node. A click filters (a parent matches its sub-tags); the
// pencil renames a tag with its sub-tags. A branch draws its first rows and a button for
// the rest, so that opening a branch of thousands of sub-tags stays quick; the filter field
// waits for a pause in typing. The tree is one Tab stop (a roving tabindex): the arrow keys
// move inside it, → and ← open and close branches, Home and End go to the ends, Enter
// filters and F2 renames; the row last focused (else the active one) is where Tab comes back.
import { el } from './dom.js';
import { formatCount } from './format.js';
import { foldForSearch } from './catalogue.js';
import { setViewOptions, state, subscribe } from './state.js';
import { renameTagDialog } from './tag_editor.js';
import { isOpen, openAbove, setOpen } from './tree_open.js';

const collator = new Intl.Collator('ja', { numeric: true, sensitivity: 'base' });
const PAGE_ROWS = 200;
const FILTER_DELAY = 120;
const shownRows = new Map();    // branch path ('' for the top) -> rows drawn
let filterText = '';
let drawn = { records: null, tag: undefined, untagged: undefined, filter: undefined };

/** A node's children in name order, sorted once per tree (the tree is rebuilt when tags change). */
function sortedChildren(node) {
  if (!node.sorted || node.sorted.length !== node.children.size) {
    node.sorted = [...node.children.values()].sort((a, b) => collator.compare(a.name, b.name));
  }
  return node.sorted;
}

/** Paths to show under the tree filter: matching nodes and their ancestors. */
function visiblePaths(query) {
  if (!query) return null;
  const keep = new Set();
  for (const path of state.tree.paths.keys()) {
    if (!foldForSearch(path).includes(query)) continue;
    let at = path;
    for (;;) {
      keep.add(at);
      const cut = at.lastIndexOf('/');
      if (cut <= 0) break;
      at = at.slice(0, cut);
    }
  }
  return keep;
}

function row(label, count, { action, path, active, level = 0, toggle = null, rename = false }) {
  const children = [];
  children.push(toggle ?? el('span', { class: 'twisty-space', 'aria-hidden': 'true' }));
  children.push(el('button', {
    type: 'button', class: 'tree-label', tabindex: '-1', dataset: { action, path: path ?? '' },
    'aria-current': active ? 'true' : null, title: path || label,
  }, el('span', { class: 'tree-name' }, label), el('span', { class: 'tree-count' }, formatCount(count))));
  if (rename) {
    children.push(el('button', {
      type: 'button', class: 'tree-rename', tabindex: '-1', dataset: { action: 'tree-rename', path },
      'aria-label': `タグ「${path}」の名前を変更`, title: '名前を変更',
    }, '✎'));
  }
  return el('div', { class: active ? 'tree-row active' : 'tree-row', style: `--level:${level}` }, children);
}

function branch(node, level, keep, forceOpen) {
  const items = [];
  const children = keep ? sortedChildren(node).filter((child) => keep.has(child.path)) : sortedChildren(node);
  const limit = shownRows.get(node.path) ?? PAGE_ROWS;
  for (const child of children.slice(0, limit)) {
    const hasChildren = child.children.size > 0;
    const open = hasChildren && (forceOpen || isOpen(child.path));
    const toggle = hasChildren ? el('button', {
      type: 'button', class: 'twisty', tabindex: '-1', dataset: { action: 'tree-toggle', path: child.path },
      'aria-expanded': open ? 'true' : 'false', 'aria-label': open ? `「${child.name}」を閉じる` : `「${child.name}」を開く`,
    }, el('span', { 'aria-hidden': 'true' }, '▸')) : null;
    const item = el('li', {}, row(child.name === '' ? '（空）' : child.name, child.count, {
      action: 'tree-filter', path: child.path, active: state.tag === child.path, level, toggle, rename: true,
    }));
    if (open) item.append(branch(child, level + 1, keep, forceOpen));
    items.push(item);
  }
  if (children.length > limit) {
    items.push(el('li', {}, el('button', {
      type: 'button', class: 'tree-more', tabindex: '-1', style: `--level:${level}`, dataset: { action: 'tree-more', path: node.path },
    }, `さらに表示（残り ${formatCount(children.length - limit)} 件）`)));
  }
  return el('ul', { class: 'tree-branch' }, items);
}

function render() {
  const box = document.getElementById('tag-tree');
  const keep = visiblePaths(filterText);
  const top = el('div', { class: 'tree-fixed' },
    row('すべての動画', state.records.length, { action: 'tree-all', active: state.tag == null && !state.untaggedOnly }),
    row('タグなし', state.tree.untagged, { action: 'tree-untagged', active: state.untaggedOnly }));
  const tree = state.tree.root.children.size > 0
    ? branch(state.tree.root, 0, keep, Boolean(keep))
    : el('p', { class: 'tree-empty' }, state.loaded ? 'タグはまだありません。' : '');
  if (keep && keep.size === 0) tree.replaceChildren(el('li', { class: 'tree-empty' }, '一致するタグはありません。'));
  const scroll = box.scrollTop;
  // A row chosen with the keys is drawn again: the focus stays on it (or on the tree's Tab stop).
  const hadFocus = box.contains(document.activeElement);
  box.replaceChildren(top, tree);
  box.scrollTop = scroll;
  applyRoving(box);
  if (hadFocus && !box.contains(document.activeElement)) box.querySelector('[tabindex="0"]')?.focus({ preventScroll: true });
  drawn = { records: state.records, tag: state.tag, untagged: state.untaggedOnly, filter: filterText, tree: state.tree };
}

function renderIfChanged() {
  if (drawn.tree === state.tree && drawn.tag === state.tag && drawn.untagged === state.untaggedOnly && drawn.filter === filterText && drawn.records === state.records) return;
  render();
}

// The row that holds the tree's one Tab stop, named by its action and path.
let roving = null;
const rovingKey = (button) => `${button.dataset.action}\n${button.dataset.path}`;

/** Gives tabindex 0 to the roving row's label (else the active row's, else the first) and -1 to the one before. */
function applyRoving(box) {
  const labels = [...box.querySelectorAll('.tree-label, .tree-more')];
  const target = labels.find((b) => rovingKey(b) === roving)
    ?? labels.find((b) => b.getAttribute('aria-current') === 'true') ?? labels[0];
  for (const b of box.querySelectorAll('[tabindex="0"]')) if (b !== target) b.tabIndex = -1;
  if (target) target.tabIndex = 0;
}

/** Up and down move between the rows; right opens a closed branch, left closes an open one (or goes to the parent). */
function onTreeKey(event) {
  if (event.key === 'F2') {
    const rename = event.target.closest('.tree-row')?.querySelector('.tree-rename');
    if (rename) { event.preventDefault(); renameTagDialog(rename.dataset.path); }
    return;
  }
  if (!['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End'].includes(event.key)) return;
  const box = document.getElementById('tag-tree');
  const labels = [...box.querySelectorAll('.tree-label, .tree-more')];
  const current = event.target.closest('.tree-row')?.querySelector('.tree-label') ?? event.target.closest('.tree-more');
  const at = labels.indexOf(current);
  if (at < 0) return;
  event.preventDefault();
  const focus = (i) => labels[Math.max(0, Math.min(labels.length - 1, i))]?.focus();
  const path = current.dataset.path;
  const twisty = current.parentElement.querySelector?.('.twisty');
  if (event.key === 'ArrowDown') focus(at + 1);
  else if (event.key === 'ArrowUp') focus(at - 1);
  else if (event.key === 'Home') focus(0);
  else if (event.key === 'End') focus(labels.length - 1);
  else if (event.key === 'ArrowRight' && twisty && !isOpen(path)) { setOpen(path, true); refocus(path); }
  else if (event.key === 'ArrowRight' && twisty) focus(at + 1);
  else if (event.key === 'ArrowLeft' && twisty && isOpen(path)) { setOpen(path, false); refocus(path); }
  else if (event.key === 'ArrowLeft' && path && path.includes('/')) refocus(path.slice(0, path.lastIndexOf('/')));
}

function refocus(path) {
  render();
  document.querySelector(`#tag-tree .tree-label[data-path="${CSS.escape(path)}"]`)?.focus();
}

export function filterByTag(path) {
  if (path != null) openAbove(path);   // the active node can be seen
  setViewOptions({ tag: path, untaggedOnly: false });
}

export function initTagTree() {
  const box = document.getElementById('tag-tree');
  box.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action]');
    if (!button) return;
    const { action, path } = button.dataset;
    if (action === 'tree-toggle') {
      setOpen(path);
      render();
      box.querySelector(`button[data-action="tree-toggle"][data-path="${CSS.escape(path)}"]`)?.focus();
    } else if (action === 'tree-filter') {
      filterByTag(state.tag === path ? null : path);
    } else if (action === 'tree-all') {
      setViewOptions({ tag: null, untaggedOnly: false });
    } else if (action === 'tree-untagged') {
      setViewOptions({ tag: null, untaggedOnly: !state.untaggedOnly });
    } else if (action === 'tree-rename') {
      renameTagDialog(path);
    } else if (action === 'tree-more') {
      const labels = box.querySelectorAll('.tree-label');
      shownRows.set(path, (shownRows.get(path) ?? PAGE_ROWS) + PAGE_ROWS * 5);
      const at = [...labels].length;
      render();
      box.querySelectorAll('.tree-label')[at]?.focus();
    }
  });
  box.addEventListener('keydown', onTreeKey);
  box.addEventListener('focusin', (event) => {
    const button = event.target.closest('.tree-row')?.querySelector('.tree-label') ?? event.target.closest('.tree-more');
    if (!button) return;
    roving = rovingKey(button);
    applyRoving(box);
  });
  const input = document.getElementById('tag-filter');
  let filterTimer = 0;
  input.addEventListener('input', () => {
    clearTimeout(filterTimer);
    filterTimer = setTimeout(() => { filterText = foldForSearch(input.value.trim()); renderIfChanged(); }, FILTER_DELAY);
  });
  subscribe('records', renderIfChanged);
  subscribe('view', renderIfChanged);
  render();
}
