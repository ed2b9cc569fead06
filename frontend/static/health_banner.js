// The red banner of a damaged catalogue: the server's own sentence (which names the newest
// good backup) and a button that downloads the damaged file as it is, before anything else
// is tried on it. Shown once at start when the server says the catalogue is not sound.
import { api } from './api.js';
import { el } from './dom.js';

function save({ blob, name }) {
  const url = URL.createObjectURL(blob);
  const link = el('a', { href: url, download: name, hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

export function showHealthBanner(message) {
  document.querySelector('.health-banner')?.remove();
  const button = el('button', { type: 'button', class: 'health-banner-download', dataset: { action: 'download-damaged' } },
    '壊れたデータベースをダウンロード');
  const banner = el('div', { class: 'health-banner', role: 'alert' }, el('p', { text: message }), button);
  button.addEventListener('click', async () => {
    button.disabled = true;
    try {
      save(await api.backupDb());
    } catch (error) {
      banner.querySelector('p').textContent = `${message} (ダウンロードできませんでした: ${error.message})`;
    } finally {
      button.disabled = false;
    }
  });
  document.querySelector('.topbar').before(banner);
  document.body.classList.add('has-health-banner');
}

/** Asks the server once; a catalogue found damaged shows the banner. */
export async function initHealthBanner() {
  try {
    const health = await api.catalogueHealth();
    if (health && health.ok === false) showHealthBanner(health.message);
  } catch {
    // A server without the route, or gone: nothing to tell here (the heartbeat tells a loss).
  }
}
