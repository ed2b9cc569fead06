// Runs axe-core, the accessibility rules engine, on a page of the browser tests and fails on
// any critical or serious violation, printing each one with the elements it names. Any test
// calls it on whatever view it has opened: `await assertAccessible(page, 'the settings dialog')`.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

// Evaluated as the test's own script rather than added as a <script>, which the page's content
// security policy (scripts from the page's origin only) would refuse.
const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const BLOCKING = new Set(['critical', 'serious']);

/** The violations axe-core finds on the page (or below `include`, a CSS selector), as axe reports them. */
export async function axeViolations(page, { include } = {}) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(`${AXE_SOURCE}\n;true`);
  return page.evaluate(async (context) => {
    const result = await window.axe.run(context ?? document, { resultTypes: ['violations'] });
    return result.violations.map((v) => ({
      id: v.id, impact: v.impact, help: v.help,
      nodes: v.nodes.map((n) => ({ target: n.target.join(' '), summary: n.failureSummary })),
    }));
  }, include ?? null);
}

/** One readable block per violation: its rule, impact, and up to five of the elements it found. */
export function describeViolations(violations) {
  return violations.map((v) => [`${v.impact} ${v.id}: ${v.help} (${v.nodes.length})`,
    ...v.nodes.slice(0, 5).map((n) => `    ${n.target}\n      ${(n.summary ?? '').replace(/\n/g, '\n      ')}`)].join('\n')).join('\n');
}

/** Fails on any critical or serious violation in `view`; moderate and minor ones are printed only. */
export async function assertAccessible(page, view, options) {
  const violations = await axeViolations(page, options);
  const blocking = violations.filter((v) => BLOCKING.has(v.impact));
  const rest = violations.filter((v) => !BLOCKING.has(v.impact));
  if (rest.length > 0) console.log(`axe-core, ${view}, not blocking:\n${describeViolations(rest)}`);
  assert.equal(blocking.length, 0, `axe-core finds in ${view}:\n${describeViolations(blocking)}`);
}
