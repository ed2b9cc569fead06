// Keeps the server alive while the page is open: GET /api/heartbeat every 30 s and at once
// when the tab is shown again. A failed heartbeat shows the "server gone" state; ending the
// server on purpose (shutdown, restart) shows its own wording.
import { api, onConnectionLost } from './api.js';
import { el } from './dom.js';

const INTERVAL = 30000;
const RETRY = 5000;

let reason = null;          // null | 'lost' | 'shutdown' | 'restart'
let beating = false;
let retryTimer = 0;
const recoverListeners = new Set();

const WORDING = {
  lost: {
    title: 'Kestrava に接続できません',
    text: 'サーバーが止まったか、応答していません。Kestrava を起動し直すと、新しいページがブラウザで開きます。',
    action: '再接続を試す',
  },
  shutdown: {
    title: 'Kestrava を終了しました',
    text: 'このタブは閉じてかまいません。もう一度使うときは Kestrava を起動してください。',
  },
  restart: {
    title: 'Kestrava を再起動しています',
    text: '数秒後に新しいページがブラウザで開きます。このタブは閉じてかまいません。',
  },
};

function showState(kind) {
  const box = document.getElementById('app-state');
  const words = WORDING[kind];
  box.dataset.state = kind;
  box.replaceChildren(el('div', { class: 'app-state-card', role: 'alertdialog', 'aria-labelledby': 'app-state-title', 'aria-describedby': 'app-state-text' },
    el('div', { class: `app-state-icon app-state-${kind}`, 'aria-hidden': 'true' }),
    el('h2', { id: 'app-state-title' }, words.title),
    el('p', { id: 'app-state-text' }, words.text),
    words.action ? el('button', { type: 'button', class: 'button-primary', dataset: { action: 'reconnect' } }, words.action) : null));
  box.hidden = false;
  box.querySelector('button')?.focus();
}

function hideState() {
  const box = document.getElementById('app-state');
  box.hidden = true;
  box.replaceChildren();
}

/** Sends one heartbeat; resolves true when the server answered. */
export async function beat() {
  if (beating || reason === 'shutdown' || reason === 'restart') return reason == null;
  beating = true;
  try {
    await api.heartbeat();
    if (reason === 'lost') {
      reason = null;
      clearInterval(retryTimer);
      hideState();
      for (const listener of recoverListeners) listener();
    }
    return true;
  } catch {
    if (reason == null) {
      reason = 'lost';
      showState('lost');
      retryTimer = setInterval(beat, RETRY);
    }
    return false;
  } finally {
    beating = false;
  }
}

/** The page stops the server on purpose: no more heartbeats, and the matching state. */
export function stopServerState(kind) {
  reason = kind;
  clearInterval(retryTimer);
  showState(kind);
}

export function isConnected() {
  return reason == null;
}

/** Runs after the server answers again following a lost connection. */
export function onRecovered(listener) {
  recoverListeners.add(listener);
}

export function startHeartbeat() {
  beat();
  setInterval(beat, INTERVAL);
  document.addEventListener('visibilitychange', () => { if (document.visibilityState === 'visible') beat(); });
  onConnectionLost(() => { beat(); });
  document.getElementById('app-state').addEventListener('click', (event) => {
    if (event.target.closest('[data-action="reconnect"]')) beat();
  });
}
