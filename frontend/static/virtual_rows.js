// A scroller that keeps only the rows in (and just around) view in the DOM. Rows have one
// fixed height; row elements are recycled, and a row is redrawn only when it shows another
// index or when its content changed. Every frame draws the rows in view, however far the view
// jumped. While it jumps by more than a screen a frame (a fling, a drag of the scroll bar)
// `fast` is true and the scroller carries the class "flinging": no rows beyond the view are
// drawn, and renderRow is told so that it can leave out what is costly (the images) until
// the scrolling settles. After each drawing the scroller gets a "rowsdrawn" event.
// A recycled row loses every element id it carried, so that no id is held twice.

export class VirtualRows {
  /**
   * scroller: the overflow element. createRow(): a new row element.
   * renderRow(rowEl, index, fast): fills a row for its index; `fast` while flinging.
   */
  constructor(scroller, { createRow, renderRow, overscan = 2 }) {
    this.scroller = scroller;
    this.createRow = createRow;
    this.renderRow = renderRow;
    this.overscan = overscan;
    this.rowHeight = 40;
    this.count = 0;
    this.rows = new Map();      // index -> element
    this.spare = [];
    this.sizer = document.createElement('div');
    this.sizer.className = 'virtual-sizer';
    scroller.replaceChildren(this.sizer);
    this.frame = 0;
    this.fast = false;
    this.lastTop = 0;
    this.settleTimer = 0;
    this.onScroll = () => this.schedule();
    scroller.addEventListener('scroll', this.onScroll, { passive: true });
  }

  destroy() {
    this.scroller.removeEventListener('scroll', this.onScroll);
    cancelAnimationFrame(this.frame);
    clearTimeout(this.settleTimer);
    this.sizer.remove();
  }

  /** New count or height: every row is drawn anew. */
  reset(count, rowHeight) {
    this.count = count;
    this.rowHeight = rowHeight;
    this.sizer.style.height = `${count * rowHeight}px`;
    for (const row of this.rows.values()) this.recycle(row);
    this.rows.clear();
    this.update();
  }

  /** Redraws the rows in the DOM (content changed, same count). */
  refresh() {
    for (const [index, row] of this.rows) this.renderRow(row, index, this.fast);
    this.drawn();
  }

  drawn() {
    this.scroller.dispatchEvent(new Event('rowsdrawn'));
  }

  schedule() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.update();
    });
  }

  range() {
    const top = this.scroller.scrollTop;
    const height = this.scroller.clientHeight || 1;
    const extra = this.fast ? 0 : this.overscan;
    const first = Math.max(0, Math.floor(top / this.rowHeight) - extra);
    const last = Math.min(this.count - 1, Math.ceil((top + height) / this.rowHeight) + extra);
    return [first, last];
  }

  recycle(row) {
    row.hidden = true;
    // A recycled row holds no video and stands for no row: its row number, and the ids and
    // data-ids of what it showed go (the ids of a card's own parts, which name it, stay).
    delete row.dataset.row;
    for (const holder of [row, ...row.querySelectorAll('[id^="video-"], [data-id]')]) {
      if (holder.id.startsWith('video-')) holder.removeAttribute('id');
      delete holder.dataset.id;
    }
    this.spare.push(row);
  }

  trackSpeed() {
    const top = this.scroller.scrollTop;
    const jump = Math.abs(top - this.lastTop);
    this.lastTop = top;
    if (jump <= this.scroller.clientHeight) return;
    this.fast = true;
    this.scroller.classList.add('flinging');
    clearTimeout(this.settleTimer);
    this.settleTimer = setTimeout(() => {
      this.fast = false;
      this.scroller.classList.remove('flinging');
      this.update();
      this.refresh();
    }, 140);
  }

  update() {
    this.trackSpeed();
    const [first, last] = this.range();
    for (const [index, row] of this.rows) {
      if (index < first || index > last) { this.rows.delete(index); this.recycle(row); }
    }
    for (let index = first; index <= last; index += 1) {
      if (this.rows.has(index)) continue;
      let row = this.spare.pop();
      if (!row) { row = this.createRow(); this.sizer.append(row); }
      row.hidden = false;
      row.style.transform = `translateY(${index * this.rowHeight}px)`;
      row.dataset.row = String(index);
      this.renderRow(row, index, this.fast);
      this.rows.set(index, row);
    }
    this.drawn();
  }

  /** Scrolls the least distance that shows the whole row. */
  reveal(index) {
    const top = index * this.rowHeight;
    const bottom = top + this.rowHeight;
    const view = this.scroller;
    if (top < view.scrollTop) view.scrollTop = top;
    else if (bottom > view.scrollTop + view.clientHeight) view.scrollTop = bottom - view.clientHeight;
    this.update();
  }

  rowElement(index) {
    return this.rows.get(index) ?? null;
  }

  /** How many rows fit in the scroller's height. */
  pageRows() {
    return Math.max(1, Math.floor(this.scroller.clientHeight / this.rowHeight));
  }
}
