// The marks of what the page's player knows, on a card's cover and a list row's picture alike:
// a thin bar up to the resume point and a "視聴済み" mark. The holder carries both elements
// (made by watchMarks()); only what differs is touched.
import { el } from './dom.js';
import { resumeShare } from './views.js';

/** The two elements, hidden until renderWatchMarks shows them. */
export function watchMarks() {
  return [
    el('span', { class: 'watched-mark', hidden: '' }, '視聴済み'),
    el('div', { class: 'resume-bar', hidden: '', 'aria-hidden': 'true' }, el('i')),
  ];
}

/** Shows the resume bar and the watched mark inside `holder` for a views row (null: none). */
export function renderWatchMarks(holder, view, duration) {
  const mark = holder.querySelector('.watched-mark');
  const watched = view?.watched === true;
  if (mark.hidden === watched) mark.hidden = !watched;
  const bar = holder.querySelector('.resume-bar');
  const share = resumeShare(view, duration);
  if (bar.hidden !== (share == null)) bar.hidden = share == null;
  if (share != null) {
    const width = `${(share * 100).toFixed(1)}%`;
    if (bar.firstElementChild.style.width !== width) bar.firstElementChild.style.width = width;
  }
}
