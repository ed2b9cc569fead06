// The activity log in the task dock (GET /api/logs): its lines as they arrive, at most 300
// shown, the unread mark on its toggle while it is closed, and the splitter that sets its height.
// It opens by itself only when an error line arrives (isErrorLine); otherwise it stays open
// or closed as the user left it, and the page keeps that, and its height, across sessions.
import { el } from './dom.js';
import { trackDrag } from './drag.js';
import { isErrorLine, linesAfter, messageOf } from './log_lines.js';
import { setDisplay, state, subscribe } from './state.js';

const SHOWN = 300;

let logLines = [];
let logsKnown = false;
let unread = false;
let logWasOpen = false;

const $ = (id) => document.getElementById(id);

/**
 * Takes the log as the server now reports it and shows what is new. Returns the lines that
 * came since the last call (none the first time: those were there before the page).
 */
export function takeLogLines(lines) {
  const fresh = logsKnown ? linesAfter(logLines, lines) : [];
  const rolled = logsKnown && fresh.length === lines.length && logLines.length > 0;
  logLines = lines;
  renderLog(fresh, !logsKnown || rolled);
  logsKnown = true;
  return fresh;
}

function renderLogToggle() {
  const toggle = document.querySelector('[data-action="toggle-log"]');
  toggle.setAttribute('aria-expanded', state.logOpen ? 'true' : 'false');
  toggle.classList.toggle('unread', unread && !state.logOpen);
  const log = $('task-log');
  log.hidden = !state.logOpen;
  log.style.height = `${state.logHeight}px`;
  $('dock-splitter').hidden = !state.logOpen;
  $('dock-splitter').setAttribute('aria-valuenow', String(state.logHeight));
  if (state.logOpen && !logWasOpen) { unread = false; log.scrollTop = log.scrollHeight; }
  logWasOpen = state.logOpen;
}

function logItem(line) {
  const message = messageOf(line);
  const time = line.slice(0, line.length - message.length).trim();
  let kind = '';
  if (message.startsWith('▶ ')) kind = 'start';
  else if (message.startsWith('■ ')) kind = 'end';
  else if (isErrorLine(line) || /⚠️|警告/.test(message)) kind = 'warn';
  return el('li', { class: kind ? `log-${kind}` : null },
    time ? el('time', {}, time) : null, el('span', {}, message));
}

function renderLog(fresh, replaceAll) {
  const log = $('task-log');
  const atBottom = log.scrollHeight - log.scrollTop - log.clientHeight < 24;
  if (replaceAll) log.replaceChildren(...logLines.map(logItem));
  else log.append(...fresh.map(logItem));
  while (log.children.length > SHOWN) log.firstElementChild.remove();
  if (log.children.length === 0) log.append(el('li', { class: 'log-empty' }, 'ログはまだありません。'));
  else log.querySelector('.log-empty')?.remove();
  if (atBottom || replaceAll) log.scrollTop = log.scrollHeight;
  if (fresh.length > 0 && !state.logOpen) {
    unread = true;
    if (fresh.some(isErrorLine)) setDisplay({ logOpen: true });
    else renderLogToggle();
  }
}

const clampHeight = (height) => Math.max(80, Math.min(window.innerHeight * 0.6, height));

function wireSplitter() {
  const splitter = $('dock-splitter');
  splitter.addEventListener('pointerdown', (event) => {
    const startY = event.clientY;
    const startHeight = state.logHeight;
    let height = startHeight;     // the state takes the height when the drag ends, and is saved then
    trackDrag(splitter, event, {
      move: (e) => {
        height = Math.round(clampHeight(startHeight + (startY - e.clientY)));
        $('task-log').style.height = `${height}px`;
        splitter.setAttribute('aria-valuenow', String(height));
      },
      end: () => setDisplay({ logHeight: height }),
    });
  });
  splitter.addEventListener('keydown', (event) => {
    const step = event.key === 'ArrowUp' ? 20 : event.key === 'ArrowDown' ? -20 : 0;
    if (!step) return;
    event.preventDefault();
    setDisplay({ logHeight: clampHeight(state.logHeight + step) });
  });
}

/** Opens or closes the log at the user's word. */
export function toggleLog() {
  setDisplay({ logOpen: !state.logOpen });
}

export function initTaskLog() {
  subscribe('prefs', renderLogToggle);
  wireSplitter();
  renderLogToggle();
}
