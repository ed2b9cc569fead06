// Tag chips on cards and list rows are links: a click filters the view by that tag (as the
// tag tree does), Ctrl/⌘-click adds it to the detailed filter's "all of" tags. The click
// goes no further, so it neither selects nor opens the video.
import { emptyFind } from './find_filter.js';
import { setViewOptions, state } from './state.js';
import { filterByTag } from './tag_tree.js';

/** The detailed filter with `tag` among its "all of" tags (once). */
export function withAllOf(find, tag) {
  const base = find ?? emptyFind();
  return base.all.includes(tag) ? base : { ...base, all: [...base.all, tag] };
}

function onClick(event) {
  const chip = event.target.closest?.('#results .chip[data-tag]');
  if (!chip || event.button !== 0 || event.shiftKey) return;
  event.stopPropagation();
  event.preventDefault();
  const { tag } = chip.dataset;
  if (event.ctrlKey || event.metaKey) setViewOptions({ find: withAllOf(state.find, tag) });
  else filterByTag(tag);
}

export function initChipLinks() {
  // In the capture phase: before the results' own click handling selects the video.
  document.addEventListener('click', onClick, true);
}
