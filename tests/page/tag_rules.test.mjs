// The page's tag list rules (tags.js) against the case table the server's tests read too.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { importPageModule } from './page_module.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const table = JSON.parse(readFileSync(join(here, '..', 'cases', 'tag_rules.json'), 'utf8'));
const tags = await importPageModule('tags.js');

/** Each case of a section; the result of null stands for the text left as it was. */
function each(name, run) {
  assert.ok(table[name].length > 0, name);
  for (const c of table[name]) run(c, c.result === null ? c.text : c.result);
}

test('reading, writing and normalising a tag list follow the table', () => {
  each('read', (c) => assert.deepEqual(tags.readTagList(c.text), c.items, JSON.stringify(c)));
  each('write', (c) => assert.equal(tags.writeTagList(c.items), c.text, JSON.stringify(c)));
  each('normalise', (c) => assert.equal(tags.writeTagList(tags.readTagList(c.text)), c.normal, JSON.stringify(c)));
});

test('the editors the page mirrors follow the table', () => {
  each('add', (c, want) => assert.equal(tags.addTagToText(c.text, c.tag), want, JSON.stringify(c)));
  each('remove', (c, want) => assert.equal(tags.removeTagFromText(c.text, c.tag), want, JSON.stringify(c)));
  each('rename', (c, want) => assert.equal(tags.renameTagInText(c.text, c.old, c.new), want, JSON.stringify(c)));
  each('clear_auto', (c, want) => assert.equal(tags.clearAutoTagsInText(c.text), want, JSON.stringify(c)));
});

test('the tags shown are the distinct non-empty items, trimmed as the server trims', () => {
  each('read', (c) => assert.deepEqual(tags.visibleTags(c.text), [...new Set(c.items.filter((t) => t !== ''))], JSON.stringify(c)));
});
