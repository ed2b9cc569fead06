// The stars of a card or a list row: five marks, each a click target that sets that many
// stars (a click on the mark of the current rating takes the rating away).
import { starsLabel } from './format.js';

/** Fills `box` with five marks for `count` stars; the marks are made once and reused. */
export function renderStars(box, count) {
  const n = Math.max(0, Math.min(5, Math.trunc(Number(count) || 0)));
  if (box.dataset.count === String(n) && box.childElementCount === 5) return;
  box.dataset.count = String(n);
  if (box.childElementCount !== 5) {
    box.replaceChildren(...[1, 2, 3, 4, 5].map((i) => {
      const mark = document.createElement('span');
      mark.className = 'star';
      mark.dataset.star = String(i);
      mark.title = `評価 ${i}`;
      return mark;
    }));
  }
  [...box.children].forEach((mark, i) => {
    const on = i < n;
    mark.textContent = on ? '★' : '☆';
    mark.classList.toggle('on', on);
  });
  box.classList.toggle('unrated', n === 0);
  box.setAttribute('aria-label', starsLabel(n));
}

/** The stars a click on a mark sets, or null when the click was not on a mark. */
export function starsOfClick(target) {
  const mark = target.closest?.('.star[data-star]');
  if (!mark) return null;
  const chosen = Number(mark.dataset.star);
  return Number(mark.parentElement.dataset.count) === chosen ? 0 : chosen;
}
