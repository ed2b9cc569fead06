// A damaged catalogue as the user meets it: a red banner above everything with the server's
// own sentence, and a button that downloads the damaged file; a sound catalogue shows none.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { OUTPUT, ensureOutput, openPage, useStandIn } from './harness.mjs';

const SENTENCE = 'データベースが壊れています: app.db の検査で問題が見つかりました (Page 19: btreeInitPage() returns error code 11)。'
  + '変更は保存されません。最新の正常なバックアップ: backups/app-20270101-090000.db (プログラムを終了し、app.db と置き換えてから起動してください)';

let setup;
useStandIn({ count: 40, prepare: (s) => s.mock.setDamage(SENTENCE) }, (s) => { setup = s; });

test('the banner tells the damage in the server\'s words and downloads the damaged file', async () => {
  const { page } = setup;
  const banner = page.locator('.health-banner');
  await banner.waitFor();
  assert.equal(await banner.locator('p').textContent(), SENTENCE);
  assert.equal(await banner.getAttribute('role'), 'alert');
  const [download] = await Promise.all([page.waitForEvent('download'), banner.locator('button').click()]);
  assert.equal(download.suggestedFilename(), 'Kestrava_backup_mock.db');
  const saved = await download.path();
  assert.equal(readFileSync(saved, 'latin1'), 'SQLite format 3\0');

  ensureOutput();
  for (const width of [900, 1280, 1920]) {
    await page.setViewportSize({ width, height: 720 });
    await page.screenshot({ path: join(OUTPUT, `health-banner-${width}.png`) });
  }
  assert.deepEqual(page.pageErrors, []);
});

test('a sound catalogue shows no banner', async () => {
  setup.mock.setDamage('');
  const page = await openPage(setup.browser, setup.url);
  await page.waitForLoadState('networkidle');
  assert.equal(await page.locator('.health-banner').count(), 0);
  await page.context().close();
});
