// The sidebar's collapse: the toolbar's button, and by itself in a window narrower than
// 1,000 px. The user's choice for wide windows is kept in the preferences; a narrow window
// starts with the sidebar closed, and a choice made with the button holds, wide or narrow,
// until the window's width crosses the threshold again.
import { setDisplay, state, subscribe } from './state.js';

export const NARROW_WIDTH = 1000;

/**
 * Whether the sidebar is closed. narrow: the window is below the threshold; stored: the kept
 * choice for wide windows; chosen: true/false when the button was used since the width last
 * crossed the threshold, else null.
 */
export function sidebarCollapsed({ narrow, stored, chosen }) {
  return chosen ?? (narrow ? true : stored);
}

let narrow = false;
let chosen = null;

function apply() {
  const collapsed = sidebarCollapsed({ narrow, stored: state.sidebarCollapsed, chosen });
  document.body.classList.toggle('sidebar-collapsed', collapsed);
  const button = document.getElementById('sidebar-toggle');
  const label = collapsed ? 'サイドバーを表示' : 'サイドバーを隠す';
  button.setAttribute('aria-expanded', String(!collapsed));
  button.setAttribute('aria-label', label);
  button.title = label;
  // The focus must not stay on a control that is no longer shown.
  if (collapsed && document.getElementById('sidebar').contains(document.activeElement)) button.focus();
}

/** The button: flips what is shown now; in a wide window that is also the kept choice. */
export function toggleSidebar() {
  const collapsed = !document.body.classList.contains('sidebar-collapsed');
  chosen = collapsed;
  if (!narrow) setDisplay({ sidebarCollapsed: collapsed });
  apply();
}

export function initSidebarToggle() {
  const query = window.matchMedia(`(max-width: ${NARROW_WIDTH - 0.02}px)`);
  narrow = query.matches;
  query.addEventListener('change', (event) => {
    narrow = event.matches;
    chosen = null;
    apply();
  });
  subscribe('prefs', apply);
  apply();
}
