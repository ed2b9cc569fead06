// The page's layout rules as tables: when the sidebar is closed, which list columns fit a
// width (the lowest priority giving way first), and which kept column settings are taken.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importPageModule } from './page_module.mjs';

const { sidebarCollapsed } = await importPageModule('sidebar_toggle.js');
const columns = await importPageModule('list_columns.js');

test('the sidebar: a narrow window closes it, a wide one follows the kept choice, the button wins over both', () => {
  // [narrow, stored, chosen, collapsed]
  const cases = [
    [false, false, null, false],
    [false, true, null, true],
    [true, false, null, true],
    [true, true, null, true],
    [true, false, false, false],
    [true, true, false, false],
    [false, false, true, true],
    [false, true, false, false],
  ];
  for (const [narrow, stored, chosen, collapsed] of cases) {
    assert.equal(sidebarCollapsed({ narrow, stored, chosen }), collapsed, JSON.stringify({ narrow, stored, chosen }));
  }
});

test('the list columns that fit: the lowest priority gives way first, hidden ones take no room, the name keeps its least width', () => {
  const all = columns.LIST_COLUMNS.map((c) => c.key);
  const full = columns.fitColumns({}, 100000);
  const gaps = columns.COLUMN_GAP * (all.length - 1);
  const need = columns.NAME_MIN + columns.LIST_COLUMNS.slice(1).reduce((sum, c) => sum + c.width, 0) + columns.COLUMN_GAP * (all.length - 1);
  // [settings, room, scale, squeezed]
  const cases = [
    [{}, need, 1, []],
    [{}, need - 1, 1, ['played']],
    [{}, need - 124 - 10 - 1, 1, ['played', 'modified']],
    [{ played: { hidden: true } }, need - 124 - 10, 1, []],
    [{ played: { hidden: true }, modified: { width: 44 } }, need - 124 - 10 - 80, 1, []],
    [{}, (need - gaps) * 2 + gaps - 1, 2, ['played']],      // widths scale with the root font, the gaps do not
    [{}, 0, 1, all.slice(1).sort((a, b) => columns.LIST_COLUMNS.find((c) => c.key === a).priority - columns.LIST_COLUMNS.find((c) => c.key === b).priority)],
  ];
  for (const [settings, room, scale, squeezed] of cases) {
    const fit = columns.fitColumns(settings, room, scale);
    assert.deepEqual(fit.squeezed, squeezed, `${JSON.stringify(settings)} in ${room} px at ${scale}`);
    assert.equal(fit.shown[0].key, 'name');
    assert.equal(fit.template.split(' ').length - 1, fit.shown.length, 'one track per shown column (minmax counts two words)');
  }
  assert.deepEqual(full.shown.map((c) => c.key), all);
  assert.match(full.template, /^minmax\(300px, 1fr\) 140px /);
});

test('kept column settings: only known columns with sound widths and flags are taken', () => {
  // [saved, taken]
  const cases = [
    [null, undefined],
    [[], undefined],
    [{ name: { width: 200 } }, undefined],
    [{ nope: { width: 100 } }, undefined],
    [{ folder: { width: 100, hidden: true } }, { folder: { width: 100, hidden: true } }],
    [{ folder: { width: 10 }, size: { width: 100.5 }, tags: { width: '90' } }, undefined],
    [{ folder: { width: 9999, hidden: 'yes' } }, undefined],
    [{ folder: { hidden: false }, stars: 4 }, { folder: { hidden: false } }],
  ];
  for (const [saved, taken] of cases) assert.deepEqual(columns.readListColumns(saved), taken, JSON.stringify(saved));
});
