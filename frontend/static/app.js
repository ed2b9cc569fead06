// Kestrava's page: starts every part, loads the preferences, then the listing.
import { openDuplicates } from './duplicates_view.js';
import { initFilterChips } from './filter_chips.js';
import { initFilterOverflow } from './filter_overflow.js';
import { initFind } from './find.js';
import { initHealthBanner } from './health_banner.js';
import { initKeyboard, showHelp } from './keyboard.js';
import { initListingKeeper, openListing, reloadListing } from './listing.js';
import { onMediaChanged, reloadMedia } from './media_info.js';
import { reloadStrips } from './strip_index.js';
import { onUnreadableChanged, reloadUnreadable } from './unreadable.js';
import { initPrefs, loadPrefs } from './prefs.js';
import { clearFilters, initResults } from './results.js';
import { initSelectionBar } from './selection_bar.js';
import { initSidebarToggle } from './sidebar_toggle.js';
import { mediaChanged, unreadableChanged, viewsChanged } from './state.js';
import { onViewsChanged, reloadViews } from './views.js';
import { chooseFolderAndScan, openSettings } from './settings_dialog.js';
import { initTagTree } from './tag_tree.js';
import { initTaskPanel, launchKind } from './task_panel.js';
import { initToolbar } from './toolbar.js';
import { onRecovered, startHeartbeat } from './heartbeat.js';
import { initChipLinks } from './chip_links.js';
import { initContextMenu } from './context_menu.js';
import { initDetailPanel } from './detail_panel.js';
import { pickRandom } from './random_pick.js';
import { initResumeShelf, toggleResumeShelf } from './resume_shelf.js';

async function start() {
  startHeartbeat();
  initHealthBanner();
  await loadPrefs();
  initToolbar({
    'open-settings': () => openSettings(),
    'open-help': () => showHelp(),
    'open-duplicates': () => openDuplicates(),
    'clear-filters': () => clearFilters(),
    task: (button) => launchKind(button.dataset.task),
    'first-scan': () => chooseFolderAndScan(() => launchKind('scan')),
    random: () => pickRandom(),
    'show-resume': () => toggleResumeShelf(),
  });
  initSidebarToggle();
  initFilterOverflow();
  initTagTree();
  initFind();
  initFilterChips();
  initResults();
  initSelectionBar();
  initKeyboard();
  initDetailPanel();
  initContextMenu();
  initChipLinks();
  initResumeShelf();
  initTaskPanel();
  initPrefs();
  initListingKeeper();
  onRecovered(() => reloadListing());
  onMediaChanged(mediaChanged);
  onUnreadableChanged(unreadableChanged);
  onViewsChanged(viewsChanged);
  await openListing();
  reloadMedia();
  reloadUnreadable();
  reloadViews();
  reloadStrips();
}

start();
