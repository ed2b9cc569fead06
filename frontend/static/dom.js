// Builds DOM nodes from properties and text. Nothing here parses HTML, so user texts
// (file names, tags) can only ever land as text.

/** el('button', {class: 'x', text: '再生', dataset: {action: 'play'}}, child...) */
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (value == null || value === false) continue;
    if (key === 'class') node.className = value;
    else if (key === 'text') node.textContent = value;
    else if (key === 'dataset') Object.assign(node.dataset, value);
    else if (key.startsWith('on') && typeof value === 'function') node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, value === true ? '' : String(value));
  }
  for (const child of children.flat()) {
    if (child != null && child !== false) node.append(child);
  }
  return node;
}

/** An inline SVG icon from a list of path data strings; decorative. */
export function icon(paths, cls = 'icon') {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', cls);
  for (const d of [].concat(paths)) {
    const path = document.createElementNS(ns, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}

/** Sets a node's text only when it differs, so recycled nodes cause no needless layout. */
export function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

export function $(selector, root = document) {
  return root.querySelector(selector);
}

/** True when the key event comes from a place where typing means text. */
export function isTypingTarget(target) {
  if (!(target instanceof Element)) return false;
  if (target.isContentEditable) return true;
  const tag = target.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  return !['checkbox', 'radio', 'range', 'button', 'submit'].includes(target.type);
}

/** The root font size in pixels: sizes drawn in JS scale with it, as the CSS does on large screens. */
export function remPx() {
  return parseFloat(getComputedStyle(document.documentElement).fontSize) || 13;
}

// Offers a downloaded file ({blob, name}, as api.js hands it over) to the browser's own save.
export function saveBlob({ blob, name }) {
  const url = URL.createObjectURL(blob);
  const link = el('a', { href: url, download: name, hidden: true });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
