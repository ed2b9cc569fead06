// One pointer drag on a handle (the splitters): pointer capture, the moves, and the end,
// whether the pointer was released, the gesture was cancelled or the capture was lost.
// Every listener added for the drag is removed when it ends, however it ends.

/**
 * Starts a drag from a pointerdown `event` on `handle`. move(e) runs for each pointermove;
 * end() runs once when the drag is over (pointerup, pointercancel or lostpointercapture).
 */
export function trackDrag(handle, event, { move, end }) {
  try { handle.setPointerCapture(event.pointerId); } catch { /* a pointer already gone still ends below */ }
  let done = false;
  const finish = () => {
    if (done) return;
    done = true;
    handle.removeEventListener('pointermove', move);
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) handle.removeEventListener(type, finish);
    end?.();
  };
  handle.addEventListener('pointermove', move);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) handle.addEventListener(type, finish);
}
