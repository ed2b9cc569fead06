// The dock's words for the folder watcher's status (watch_status.js).
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importPageModule } from './page_module.mjs';

const { describeWatch } = await importPageModule('watch_status.js');

test('the count, the periodic checks and each folder that cannot be watched with its reason', () => {
  const cases = [
    [{ enabled: false, watched: ['/a'] }, 'フォルダ監視: オフ', []],
    [null, 'フォルダ監視: オフ', []],
    [{ enabled: true, watched: [], checked: [], unwatched: [] }, '監視中: 0 フォルダ', []],
    [{ enabled: true, watched: ['/a', '/b'], checked: [{ folder: '/n', drive: 'nfs' }], unwatched: [] },
      '監視中: 2 フォルダ（定期確認 1）', []],
    [{ enabled: true, watched: ['/a'], checked: [], unwatched: [{ folder: 'E:\\動画', reason: '見つかりません' }] },
      '監視中: 1 フォルダ', ['E:\\動画: 見つかりません']],
  ];
  for (const [status, text, problems] of cases) {
    const said = describeWatch(status);
    assert.equal(said.text, text);
    assert.deepEqual(said.problems, problems);
  }
  const { title } = describeWatch({ enabled: true, watched: ['/a'], checked: [{ folder: '/n', drive: '' }], unwatched: [{ folder: '/x', reason: '上限' }] });
  assert.equal(title, '監視中: /a\n定期確認（ネットワーク/リムーバブル）: /n\n監視できません: /x: 上限');
});
