// Where a pop-up goes so that all of it stays inside the window.

const MARGIN = 6;   // pixels kept between a pop-up and the window's edges

/**
 * The top-left corner of a pop-up of `size` opened at `point` inside `room` (all in pixels):
 * at the point when it fits, flipped to the other side of the point when it would cross the
 * far edge, and pushed inside the margin when neither side has room.
 */
export function placeInside(point, size, room, margin = MARGIN) {
  const fit = (at, length, limit) => {
    let start = at + length + margin > limit ? at - length : at;
    start = Math.min(start, limit - length - margin);
    return Math.max(margin, start);
  };
  return { left: fit(point.x, size.width, room.width), top: fit(point.y, size.height, room.height) };
}
