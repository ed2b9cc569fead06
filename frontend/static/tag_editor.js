// Tag dialogs: editing one video's tags (with completion from the tags in use), adding or
// removing one tag on the selection, and renaming a tag after showing how many videos it touches.
import { api } from './api.js';
import { fieldMessage, openDialog } from './dialogs.js';
import { el } from './dom.js';
import { formatCount } from './format.js';
import { bulkAddTag, bulkRemoveTag, renameTag, saveTags } from './actions.js';
import { state } from './state.js';
import { appendTag, matchesTagPath, tagInputError, trimText, visibleTags, writeTagList } from './tags.js';
import { toastError } from './toast.js';

let datalistSeq = 0;

/** A <datalist> of the tags in use, most used first. */
function completionList() {
  const id = `tag-completion-${(datalistSeq += 1)}`;
  const paths = [...state.tree.paths.values()].sort((a, b) => b.count - a.count || a.path.localeCompare(b.path, 'ja'));
  return el('datalist', { id }, paths.slice(0, 5000).map((node) => el('option', { value: node.path })));
}

/** A tag field with its label, completion and message line. */
function tagField(labelText, value = '') {
  const list = completionList();
  const input = el('input', { type: 'text', class: 'tag-input', autocomplete: 'off', spellcheck: 'false', list: list.id, value, 'aria-describedby': `${list.id}-msg` });
  const message = el('p', { class: 'field-error', id: `${list.id}-msg`, role: 'alert', hidden: true });
  const label = el('label', { class: 'field' }, el('span', { class: 'field-label' }, labelText), input);
  return { node: el('div', {}, label, list, message), input, message };
}

/** Checks a tag field; shows the reason on failure. Returns the trimmed tag or null. */
function readTag(field) {
  const error = tagInputError(field.input.value);
  fieldMessage(field.message, error);
  field.input.setAttribute('aria-invalid', error ? 'true' : 'false');
  if (error) { field.input.focus(); return null; }
  return trimText(field.input.value);
}

/**
 * The editor of one video's tags: its chips (each with a remove button) and a field that adds
 * one on Enter. items: the list being edited; addPending(): takes what is typed (false when it
 * is no tag, with the reason shown); text(): the list as it is to be saved.
 */
export function createTagEditor(record) {
  const items = visibleTags(record.tags);
  const chips = el('ul', { class: 'chip-editor', 'aria-label': '付いているタグ' });
  const field = tagField('タグを追加（Enter で追加、「/」で階層）');
  const renderChips = () => {
    chips.replaceChildren(...items.map((tag, index) => el('li', { class: 'chip chip-editable' },
      el('span', {}, tag),
      el('button', {
        type: 'button', class: 'chip-remove', 'aria-label': `タグ「${tag}」を外す`, dataset: { action: 'remove-chip' },
        onclick: () => { items.splice(index, 1); renderChips(); field.input.focus(); },
      }, '×'))));
    if (items.length === 0) chips.append(el('li', { class: 'chip-none' }, 'タグはありません'));
  };
  const addPending = () => {
    if (trimText(field.input.value) === '') return true;
    const tag = readTag(field);
    if (tag == null) return false;
    appendTag(items, tag);
    field.input.value = '';
    renderChips();
    return true;
  };
  field.input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      if (trimText(field.input.value) === '') readTag(field); else addPending();
    } else if (event.key === 'Backspace' && field.input.value === '' && items.length > 0) {
      items.pop();
      renderChips();
    }
  });
  field.input.addEventListener('input', () => fieldMessage(field.message, null));
  renderChips();
  return { nodes: [chips, field.node], input: field.input, items, addPending, text: () => writeTagList(items) };
}

export async function editTagsOf(id) {
  const record = state.byId.get(id);
  if (!record) return;
  const editor = createTagEditor(record);
  const dialog = openDialog({
    title: 'タグを編集',
    className: 'modal-tags',
    body: [el('p', { class: 'dialog-subject', title: record.file_path ?? '' }, record.filename ?? ''), ...editor.nodes],
    actions: [{ label: 'キャンセル', value: 'cancel' }, { label: '保存', value: 'save', kind: 'primary' }],
    onAction: async (value) => {
      if (value !== 'save') return true;
      if (!editor.addPending()) return false;
      try {
        await saveTags(id, editor.text());
      } catch (error) {
        toastError(error);
        return false;
      }
      return true;
    },
  });
  editor.input.focus();
  await dialog;
}

export async function addTagToMany(ids) {
  if (ids.length === 0) return;
  const field = tagField('追加するタグ');
  field.input.addEventListener('input', () => fieldMessage(field.message, null));
  const dialog = openDialog({
    title: 'タグを追加',
    body: [el('p', { class: 'dialog-message' }, `選択した ${formatCount(ids.length)} 件の動画にタグを追加します。`), field.node],
    actions: [{ label: 'キャンセル', value: 'cancel' }, { label: '追加', value: 'add', kind: 'primary' }],
    onAction: async (value) => {
      if (value !== 'add') return true;
      const tag = readTag(field);
      if (tag == null) return false;
      try { await bulkAddTag(ids, tag); } catch (error) { toastError(error); return false; }
      return true;
    },
  });
  field.input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      field.input.closest('dialog').querySelector('[data-value="add"]').click();
    }
  });
  field.input.focus();
  await dialog;
}

export async function removeTagFromMany(ids) {
  if (ids.length === 0) return;
  const counts = new Map();
  for (const id of ids) {
    for (const tag of state.byId.get(id)?._tags ?? []) counts.set(tag, (counts.get(tag) ?? 0) + 1);
  }
  const tags = [...counts.entries()].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0], 'ja'));
  if (tags.length === 0) {
    await openDialog({ title: 'タグを外す', body: el('p', { class: 'dialog-message' }, '選択した動画にはタグが付いていません。'), actions: [{ label: '閉じる', value: 'close', kind: 'primary', autofocus: true }] });
    return;
  }
  const select = el('select', { class: 'tag-select' }, tags.map(([tag, n]) => el('option', { value: tag }, `${tag}（${formatCount(n)} 件）`)));
  await openDialog({
    title: 'タグを外す',
    body: [
      el('p', { class: 'dialog-message' }, `選択した ${formatCount(ids.length)} 件の動画から、次のタグを外します。`),
      el('label', { class: 'field' }, el('span', { class: 'field-label' }, '外すタグ'), select),
    ],
    actions: [{ label: 'キャンセル', value: 'cancel' }, { label: '外す', value: 'remove', kind: 'primary', autofocus: true }],
    onAction: async (value) => {
      if (value !== 'remove') return true;
      try { await bulkRemoveTag(ids, select.value); } catch (error) { toastError(error); return false; }
      return true;
    },
  });
}

/** How many videos hold the tag or a sub-tag: in view, and in the other list (hidden or not). */
async function usageOf(path) {
  const here = state.records.filter((r) => matchesTagPath(r._tags, path)).length;
  let other = 0;
  try {
    const list = await api.videos(!state.showIgnored);
    other = (Array.isArray(list) ? list : []).filter((r) => matchesTagPath(visibleTags(r.tags), path)).length;
  } catch (error) {
    toastError(error);
    return null;
  }
  return state.showIgnored ? { visible: other, hidden: here } : { visible: here, hidden: other };
}

export async function renameTagDialog(path) {
  const usage = await usageOf(path);
  if (!usage) return;
  const total = usage.visible + usage.hidden;
  const field = tagField('新しい名前', path);
  field.input.addEventListener('input', () => fieldMessage(field.message, null));
  const impact = `${formatCount(total)} 件の動画のタグが変わります` + (usage.hidden > 0 ? `（うち非表示 ${formatCount(usage.hidden)} 件）` : '') + '。';
  const dialog = openDialog({
    title: 'タグの名前を変更',
    body: [
      el('p', { class: 'dialog-message' }, `タグ「${path}」と、その下の階層のタグの名前を変更します。`),
      el('p', { class: 'dialog-impact', dataset: { count: String(total) } }, impact),
      field.node,
    ],
    actions: [{ label: 'キャンセル', value: 'cancel' }, { label: '名前を変更', value: 'rename', kind: 'primary' }],
    onAction: async (value) => {
      if (value !== 'rename') return true;
      const tag = readTag(field);
      if (tag == null) return false;
      if (tag === path) { fieldMessage(field.message, '今と同じ名前です。'); return false; }
      try { await renameTag(path, tag); } catch (error) { toastError(error); return false; }
      return true;
    },
  });
  field.input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      field.input.closest('dialog').querySelector('[data-value="rename"]').click();
    }
  });
  field.input.select();
  await dialog;
}
