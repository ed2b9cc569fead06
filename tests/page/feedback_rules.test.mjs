// The rules behind the page's quiet feedback: which log lines open the log by themselves, and
// which chips the active conditions give, each taking away its own condition alone.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importPageModule } from './page_module.mjs';

const { isErrorLine } = await importPageModule('log_lines.js');
const { activeConditions } = await importPageModule('filter_chips.js');
const { emptyFind, findActive, matchesFind } = await importPageModule('find_filter.js');

test('a log line is an error when something failed, not for warnings, skips or counts', () => {
  const cases = [
    ['[12:00:01] エラー: database is locked', true],
    ['[12:00:01] エラー: 不明なエラー', true],
    ['[12:00:01] メタデータ取得エラー (ID:12): 開けません', true],
    ['[12:00:01] 削除エラー (ID:3): Permission denied', true],
    ['[12:00:01]   開けません: /v/a.mp4: 動画として読めない内容です', true],
    ['[12:00:01]   フォルダを読めません: /v/secret: Permission denied', true],
    ['[12:00:01] 警告: videos の 4 番のレコードに読めない値があります (tags)', true],
    ['[12:00:01] ▶ スキャンを開始します...', false],
    ['[12:00:01] ■ スキャン終了！ 新規追加: 0件', false],
    ['[12:00:01] ⚠️ スキップ: フォルダが見つかりません -> C:\\Videos', false],
    ['[12:00:01]   作成: 4件 / 開けません: 0件', false],
    ['[12:00:01]   前回開けなかった動画 2 件は飛ばします', false],
    ['[12:00:01] ハッシュ計算スキップ (ID:7): 画像がそろっていません', false],
    ['[12:00:01] ファイル情報取得警告 a.mp4: stat failed', false],
    ['[12:00:01] 📁 検索中: /v/エラー集', false],
    ['[12:00:01]   ... 補完処理中 (3 / 10 件)', false],
  ];
  for (const [line, want] of cases) assert.equal(isErrorLine(line), want, line);
});

const base = { tag: null, untaggedOnly: false, minStars: 0, thumbs: 'all', query: '', find: null };
const find = (changes) => ({ ...emptyFind(), ...changes });

test('each active condition has one chip, and its changes take away that condition alone', () => {
  const cases = [
    [{ tag: '旅行/夏' }, ['タグ: 旅行/夏'], { tag: null }],
    [{ untaggedOnly: true }, ['タグなし'], { untaggedOnly: false }],
    [{ minStars: 3 }, ['★3 以上'], { minStars: 0 }],
    [{ minStars: 5 }, ['★5'], { minStars: 0 }],
    [{ thumbs: 'without' }, ['サムネイルなし'], { thumbs: 'all' }],
    [{ thumbs: 'unreadable' }, ['読めない動画'], { thumbs: 'all' }],
    [{ query: '  海  ' }, ['検索: 海'], { query: '' }],
    [{ query: '   ' }, [], null],
    [{ find: find({ all: ['人物/山田', '夏'], not: ['仕事'] }) }, ['含む: 人物/山田', '含む: 夏', '除く: 仕事'], { find: find({ all: ['夏'], not: ['仕事'] }) }],
    [{ find: find({ any: ['海'] }) }, ['いずれか: 海'], { find: find({}) }],
    [{ find: find({ minutes: [10, 60] }) }, ['長さ: 10〜60 分'], { find: find({}) }],
    [{ find: find({ gigabytes: [null, 2] }) }, ['サイズ: 2 GB 以下'], { find: find({}) }],
    [{ find: find({ added: ['2024-01-01', ''] }) }, ['追加日: 2024-01-01 以降'], { find: find({}) }],
    [{ find: find({ stars: [2, null] }) }, ['評価: ★2 以上'], { find: find({}) }],
    [{ find: find({ folder: 'D:\\動画\\旅行' }) }, ['フォルダ: 旅行'], { find: find({}) }],
    [{ find: find({ folder: '/home/a/動画' }) }, ['フォルダ: 動画'], { find: find({}) }],
    [{ find: find({ resolutions: ['4K', 'SD'] }) }, ['解像度: 4K', '解像度: SD'], { find: find({ resolutions: ['SD'] }) }],
    [{ find: find({ orientations: ['portrait'] }) }, ['向き: 縦長'], { find: find({}) }],
    [{ find: { ...find({}), watched: 'partial' } }, ['途中'], { find: { ...find({}), watched: null } }],
    [{ find: { ...find({}), watched: ['unwatched', 'watched'] } }, ['未視聴', '視聴済み'], { find: { ...find({}), watched: ['watched'] } }],
  ];
  for (const [view, labels, firstChanges] of cases) {
    const chips = activeConditions({ ...base, ...view });
    assert.deepEqual(chips.map((c) => c.label), labels, JSON.stringify(view));
    if (firstChanges) assert.deepEqual(chips[0].changes, firstChanges, JSON.stringify(view));
    assert.ok(chips.every((c) => !c.invalid));
  }
  // Several at once, in the order shown; no condition leaves a chip behind.
  const all = { tag: '旅行', minStars: 2, thumbs: 'with', query: '海', find: find({ folder: '/v' }) };
  assert.deepEqual(activeConditions({ ...base, ...all }).map((c) => c.id), ['tag', 'stars', 'thumbs', 'query', 'find-folder']);
  assert.deepEqual(activeConditions(base), []);
});

test('a range whose lower end is above its upper end is a marked chip and filters nothing', () => {
  const record = { _tags: [], duration: 30 * 60, file_size: 1024 ** 3, star_count: 3, added_at: '2024-05-01T10:00:00', file_path: '/v/a.mp4' };
  const cases = [
    ['minutes', [60, 10], '長さ: 60〜10 分'],
    ['gigabytes', [5, 1], 'サイズ: 5〜1 GB'],
    ['added', ['2024-12-31', '2024-01-01'], '追加日: 2024-12-31〜2024-01-01'],
    ['stars', [4, 1], '評価: ★4〜★1'],
  ];
  for (const [field, range, label] of cases) {
    const inverted = find({ [field]: range });
    const [chip] = activeConditions({ ...base, find: inverted });
    assert.equal(chip.invalid, true, field);
    assert.equal(chip.label, `${label}（無効）`);
    assert.match(chip.title, /下限が上限より大きい/);
    assert.equal(findActive(inverted), false, field);
    assert.equal(matchesFind(record, inverted), true, field);
    // The other conditions still apply beside it.
    assert.equal(matchesFind(record, { ...inverted, folder: '/elsewhere' }), false, field);
  }
  // An equal lower and upper end is a sound range.
  assert.equal(findActive(find({ minutes: [30, 30] })), true);
  assert.equal(matchesFind(record, find({ minutes: [30, 30] })), true);
});
