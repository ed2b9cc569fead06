// One toast per task chain: a task the user started and the steps that follow it by themselves
// (after a scan, the metadata refresh, the thumbnails and whatever else follows) share one
// toast, updated in place, one line per task: "スキャン: 開始しました" becomes the scan's end
// line, the next step's line comes below it. The toast stays while a task of its chain runs.
import { toast } from './toast.js';

const MAX_LINES = 6;

let chains = 0;
let current = null;          // the chain the next step that follows by itself joins
let open = [];               // the chains with a task still running, oldest first

/** A chain: { key, lines: Map(task name -> { text, kind, running }), held: a step is about to follow }. */
function newChain() {
  chains += 1;
  current = { key: `task-chain-${chains}`, lines: new Map(), held: false };
  return current;
}

function show(chain) {
  const lines = [...chain.lines.values()].slice(-MAX_LINES);
  const running = lines.some((l) => l.running);
  const kind = lines.some((l) => l.kind === 'error') ? 'error' : running ? 'info' : lines.at(-1)?.kind ?? 'info';
  toast(lines.map((l) => l.text).join('\n'), kind, null, { key: chain.key, stays: running || chain.held });
}

/** The newest chain that holds a running task of this name, else null. */
function chainOf(name) {
  return open.findLast((chain) => chain.lines.get(name)?.running) ?? null;
}

function setLine(chain, name, line) {
  chain.lines.delete(name);          // a task told again moves to the end, the latest line
  chain.lines.set(name, line);
  open = open.filter((c) => c !== chain);
  if ([...chain.lines.values()].some((l) => l.running)) open.push(chain);
  show(chain);
}

/**
 * A task was launched. follows: it is a step that follows the chain's last task by itself
 * (it joins that chain); otherwise the user started it and a new chain begins.
 */
export function taskStarted(name, text, { follows = false } = {}) {
  const chain = follows && current ? current : newChain();
  chain.held = false;
  setLine(chain, name, { text, kind: 'info', running: true });
}

/**
 * A task ended (or was cancelled): its line in its chain says how; a task no chain knows gets a
 * toast of its own. more: a step that follows by itself is being launched, so the toast stays
 * for it (releaseChain() when it does not start after all).
 */
export function taskFinished(name, text, kind, { more = false } = {}) {
  const chain = chainOf(name) ?? newChain();
  current = chain;                   // what follows this task by itself joins its chain
  chain.held = more;
  setLine(chain, name, { text, kind, running: false });
}

/** The step a chain was held for did not start: its toast goes in its time. */
export function releaseChain() {
  if (!current?.held) return;
  current.held = false;
  show(current);
}

/** A word about a running task (the answer to its cancel): on its line while it runs, else in a chain of its own. */
export function taskNote(name, text, kind = 'info') {
  const chain = chainOf(name) ?? newChain();
  setLine(chain, name, { text, kind, running: chain.lines.get(name)?.running ?? false });
}
