// When in the video each of the five frame images was taken, in seconds. The server takes
// frame n (1..5) at frame index trunc(frame_count × n ÷ 6) and the record's duration is
// frame_count ÷ fps, so with the file's frame rate known the times are exact for a set made at
// the fixed positions; without it they are the same shares of the duration. A set rebuilt at
// random positions has frames elsewhere: the times are then only near them.
const FRAME_COUNT = 5;   // as thumbs.js: frame images 1..5

/** The five times (seconds, rising) for a video of `duration` seconds at `fps` frames a second (null: unknown). */
export function frameTimes(duration, fps) {
  const length = Number(duration);
  if (!(length > 0) || !Number.isFinite(length)) return Array(FRAME_COUNT).fill(0);
  const rate = Number(fps);
  const times = [];
  for (let n = 1; n <= FRAME_COUNT; n += 1) {
    if (rate > 0 && Number.isFinite(rate)) {
      const frames = Math.round(length * rate);
      times.push(Math.trunc(frames * (n / 6)) / rate);
    } else {
      times.push(length * (n / 6));
    }
  }
  return times;
}
