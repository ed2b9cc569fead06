// The filter bar on one row: when the bar is too narrow for its controls, the condition chips
// go to a row of their own below it, then the controls move, in order, into the panel of the
// "…" button at its end, and all come back as the room returns.
// The panel opens with a click, Enter or Space, takes the focus to its first control, and
// closes with Esc (the focus back on the button), a click outside or Tab past its end.

// The controls that may move, the first to go first (the bar holds them in the reverse order).
const MOVABLE = ['card-size-field', 'filter-untagged-field', 'find-button', 'filter-thumbs-field', 'filter-stars-field'];

const $ = (id) => document.getElementById(id);
let open = false;

/** Whether the bar's own items overflow it, or (with the chips on a row of their own) wrap. */
function overflows(bar) {
  if (bar.scrollWidth > bar.clientWidth + 0.5) return true;
  const centre = (n) => { const r = n.getBoundingClientRect(); return (r.top + r.bottom) / 2; };
  const row = centre(bar.firstElementChild);
  return [...bar.children].some((n) => !n.hidden && !n.classList.contains('filter-chips') && Math.abs(centre(n) - row) > 8);
}

/** The condition chips, when some are shown. */
function chipsShown() {
  const chips = $('filter-chips');
  return chips != null && !chips.hidden && chips.childElementCount > 0;
}

let barOrder = [];      // the filter bar's children as the page has them

/** Puts `node` back into the bar before the first control that follows it there. */
function putBack(node, filters) {
  const after = barOrder.slice(barOrder.indexOf(node) + 1).find((n) => n.parentElement === filters);
  filters.insertBefore(node, after ?? null);
}

/**
 * Puts the moved controls back and the chips beside the breadcrumbs; when that does not fit,
 * the chips go to a row of their own below, and when the controls still do not fit, they move
 * out, the first of MOVABLE first, until they do; the panel shows them in the bar's order.
 * Controls that stay are never moved, so that one holding the focus keeps it.
 */
export function fitFilters() {
  const bar = document.querySelector('.results-bar');
  const filters = bar.querySelector('.filters');
  const more = $('filters-more');
  const panel = $('filters-overflow');
  for (const node of [...panel.children]) putBack(node, filters);
  more.hidden = true;
  bar.classList.remove('chips-below');
  if (overflows(bar) && chipsShown()) bar.classList.add('chips-below');
  if (overflows(bar)) {
    more.hidden = false;
    for (const node of MOVABLE.map($)) {
      if (!overflows(bar)) break;
      if (!node || node.hidden) continue;
      const later = [...panel.children].find((n) => barOrder.indexOf(n) > barOrder.indexOf(node));
      panel.insertBefore(node, later ?? null);
    }
    if (panel.childElementCount === 0) more.hidden = true;
  }
  if (more.hidden) closePanel(false);
}

function focusables(panel) {
  return [...panel.querySelectorAll('button, input, select')].filter((n) => !n.disabled && !n.closest('[hidden]'));
}

function openPanel() {
  open = true;
  $('filters-overflow').hidden = false;
  $('filters-more-button').setAttribute('aria-expanded', 'true');
  focusables($('filters-overflow'))[0]?.focus();
}

function closePanel(focusButton) {
  if (!open) return;
  open = false;
  $('filters-overflow').hidden = true;
  $('filters-more-button').setAttribute('aria-expanded', 'false');
  if (focusButton) $('filters-more-button').focus();
}

export function initFilterOverflow() {
  const bar = document.querySelector('.results-bar');
  const more = $('filters-more');
  const panel = $('filters-overflow');
  barOrder = [...bar.querySelector('.filters').children];
  $('filters-more-button').addEventListener('click', () => (open ? closePanel(true) : openPanel()));
  more.addEventListener('keydown', (event) => {
    if (!open) return;
    if (event.key === 'Escape') { event.preventDefault(); event.stopPropagation(); closePanel(true); return; }
    if (event.key === 'Tab') {
      const list = focusables(panel);
      const last = list[list.length - 1];
      if (!event.shiftKey && document.activeElement === last) closePanel(false);
    }
  });
  document.addEventListener('pointerdown', (event) => { if (open && !more.contains(event.target)) closePanel(false); });
  // The card size control shows only in the grid, so the fit is made again when it comes or goes.
  // The bar's width, and the breadcrumbs', the chips' and the count's, which change with the view.
  const observer = new ResizeObserver(() => fitFilters());
  for (const node of [bar, $('breadcrumbs'), $('filter-chips'), $('result-count')].filter(Boolean)) observer.observe(node);
  new MutationObserver(() => fitFilters()).observe($('card-size-field'), { attributes: true, attributeFilter: ['hidden'] });
  fitFilters();
}
