// The one module that talks to the server. Every call is same-origin; JSON goes out with
// Content-Type: application/json. A reply that carries `error` (always sent with status 200)
// becomes a thrown ApiError, so callers only ever see success values.

export class ApiError extends Error {
  /** kind: 'reply' (the server's own error text), 'http' (a status other than 200), 'network'. */
  constructor(message, kind, status = 0) {
    super(message);
    this.name = 'ApiError';
    this.kind = kind;
    this.status = status;
  }
}

const lostListeners = new Set();

/** Called with no arguments whenever a request could not reach the server at all. */
export function onConnectionLost(listener) {
  lostListeners.add(listener);
  return () => lostListeners.delete(listener);
}

function httpMessage(status) {
  if (status === 404) return 'サーバーに該当する機能がありません (404)';
  if (status === 405) return 'サーバーがこの操作を受け付けませんでした (405)';
  if (status === 422) return '送信した内容の形式が正しくありません (422)';
  if (status >= 500) return `サーバー内部でエラーが発生しました (${status})`;
  return `サーバーが予期しない応答を返しました (${status})`;
}

async function send(path, init = {}) {
  let response;
  try {
    response = await fetch(path, { ...init, credentials: 'same-origin', cache: 'no-store' });
  } catch (error) {
    if (init.signal?.aborted) throw error;     // given up by the page itself, not a lost server
    for (const listener of lostListeners) listener();
    throw new ApiError('サーバーに接続できません', 'network');
  }
  if (response.status !== 200) throw new ApiError(httpMessage(response.status), 'http', response.status);
  return response;
}

function failIfError(body) {
  if (body && typeof body === 'object' && !Array.isArray(body) && 'error' in body) {
    throw new ApiError(String(body.error), 'reply');
  }
  return body;
}

async function readJson(response) {
  try {
    return await response.json();
  } catch {
    throw new ApiError('サーバーの応答を読み取れませんでした', 'http', response.status);
  }
}

async function getJson(path) {
  return failIfError(await readJson(await send(path)));
}

/** keepalive: the request outlives the page (a save as the tab closes). */
async function postJson(path, body = {}, { keepalive = false } = {}) {
  const response = await send(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
    keepalive,
  });
  return failIfError(await readJson(response));
}

/** The file as the part "file" of a multipart form. */
async function postFile(path, file) {
  const form = new FormData();
  form.append('file', file, file.name || 'tags.csv');
  return failIfError(await readJson(await send(path, { method: 'POST', body: form })));
}

const videoPath = (id, rest) => `/api/videos/${encodeURIComponent(String(Math.trunc(id)))}/${rest}`;

/** The file name of a Content-Disposition header, or the fallback. */
function dispositionName(header, fallback) {
  const star = /filename\*=UTF-8''([^;]+)/i.exec(header || '');
  if (star) {
    try { return decodeURIComponent(star[1]); } catch { /* fall through */ }
  }
  const plain = /filename="?([^";]+)"?/i.exec(header || '');
  return plain ? plain[1] : fallback;
}

/** Fetches a download; an `error` reply in place of the file throws like any other. */
async function download(path, fallbackName) {
  const response = await send(path);
  const type = response.headers.get('Content-Type') || '';
  if (type.includes('application/json')) failIfError(await readJson(response));
  const blob = await response.blob();
  return { blob, name: dispositionName(response.headers.get('Content-Disposition'), fallbackName) };
}

/** A request whose reply may never come because the server ends itself on it. */
async function fireAndForget(path) {
  try {
    await fetch(path, { credentials: 'same-origin', cache: 'no-store' });
  } catch {
    // The process ends before it replies; that is the expected outcome.
  }
}

export const api = {
  heartbeat: () => getJson('/api/heartbeat'),
  catalogueHealth: () => getJson('/api/catalogue-health'),
  videos: (showIgnored) => getJson(`/api/videos?show_ignored=${showIgnored ? 'true' : 'false'}`),
  /**
   * The listing as { records, bytes }: bytes (a promise of a Blob of the reply) is what the
   * page keeps for its next visit. Read as bytes, then decoded and parsed: for a listing of
   * tens of megabytes that is a good deal quicker than the browser's own Response.json().
   */
  videosWithBytes: async (showIgnored, signal) => {
    const response = await send(`/api/videos?show_ignored=${showIgnored ? 'true' : 'false'}`, { signal });
    let buffer;
    let records;
    try {
      buffer = await response.arrayBuffer();
      records = JSON.parse(new TextDecoder().decode(buffer));
    } catch (error) {
      if (signal?.aborted) throw error;
      throw new ApiError('サーバーの応答を読み取れませんでした', 'http', response.status);
    }
    return { records: failIfError(records), bytes: Promise.resolve(new Blob([buffer], { type: 'application/json' })) };
  },

  status: () => getJson('/api/status'),
  logs: () => getJson('/api/logs'),
  cancel: () => getJson('/api/cancel'),
  startScan: () => getJson('/api/start-scan'),
  startThumbnails: () => getJson('/api/start-thumbnails'),
  /** The generation, trying again the files that could not be opened before. */
  retryFailedThumbnails: () => getJson('/api/start-thumbnails?retry_failed=true'),
  /** [{ id, reason }] of the shown videos whose files could not be opened. */
  unreadableVideos: () => getJson('/api/videos/unreadable'),
  updateMetadata: () => getJson('/api/update-metadata'),
  cleanGhosts: (keepUnreachable = true) => getJson(`/api/clean-ghosts?keep_unreachable=${keepUnreachable ? 'true' : 'false'}`),
  cleanGhostsPreview: () => getJson('/api/clean-ghosts/preview'),
  catalogueVersion: () => getJson('/api/catalogue-version'),
  addFolderTags: () => getJson('/api/videos/add_folder_tags'),
  incompleteThumbs: () => getJson('/api/videos/incomplete_thumbs'),
  /** The ids of sets completed after cursor `after` (a number, or 'latest' to take the newest as the start): { ids, next, too_old? }. */
  completedThumbs: (after) => getJson(`/api/thumbnails/completed?after=${after === 'latest' ? 'latest' : encodeURIComponent(String(Math.max(0, Math.trunc(after))))}`),
  startHashes: () => getJson('/api/start-hashes'),
  startStrips: () => getJson('/api/start-strips'),
  /** { ids, frame_width }: the shown videos that have a film strip, and one frame's width in it. */
  strips: () => getJson('/api/strips'),
  /** { frame_count, min, max } */
  stripSettings: () => getJson('/api/strip-settings'),
  saveStripSettings: (frameCount) => postJson('/api/strip-settings', { frame_count: frameCount }),
  duplicates: (distance) => getJson(`/api/duplicates?distance=${encodeURIComponent(String(Math.trunc(distance)))}`),
  videoMedia: () => getJson('/api/videos/media'),
  videoViews: () => getJson('/api/videos/views'),
  /** keepalive: the last report as the player closes outlives a page that closes with it. */
  savePosition: (id, position, duration, { keepalive = false } = {}) =>
    postJson(videoPath(id, 'position'), { position, duration }, { keepalive }),
  setWatched: (ids, watched) => postJson('/api/videos/watched', { video_ids: ids, watched }),
  streamUrl: (id) => videoPath(id, 'stream'),
  /** The file remuxed into MP4 from the keyframe at or before `start` seconds. */
  remuxUrl: (id, start) => videoPath(id, `stream?remux=mp4&start=${Math.max(0, Number(start) || 0).toFixed(3)}`),
  /**
   * What the remux from `start` will be, asked before it plays: { start } is the file time at
   * which its own time 0 lies, { audioDropped } says audio the browser cannot play was left
   * out. Throws (ApiError) when the video cannot be remuxed.
   */
  remuxInfo: async (id, start) => {
    const response = await send(api.remuxUrl(id, start), { method: 'HEAD' });
    const at = Number(response.headers.get('X-Kestrava-Start'));
    return { start: Number.isFinite(at) ? at : 0, audioDropped: response.headers.get('X-Kestrava-Audio') === 'dropped' };
  },
  rebuildThumbnails: (ids, isRandom) =>
    postJson('/api/videos/rebuild_thumbnails', { video_ids: ids, is_random: Boolean(isRandom) }),

  play: (id) => getJson(`/api/play/${encodeURIComponent(String(Math.trunc(id)))}`),
  playMultiple: (ids, mode) => postJson('/api/play_multiple', { video_ids: ids, mode }),
  openFolder: (id) => postJson(videoPath(id, 'open_folder'), {}),

  setStars: (id, stars) => postJson(videoPath(id, 'stars'), { star_count: stars }),
  bulkStars: (ids, stars) => postJson('/api/videos/bulk_stars', { video_ids: ids, star_count: stars }),
  setTags: (id, tags) => postJson(videoPath(id, 'tags'), { tags }),
  bulkAddTag: (ids, tag) => postJson('/api/videos/bulk_tags', { video_ids: ids, tag }),
  bulkRemoveTag: (ids, tag) => postJson('/api/videos/bulk_remove_tags', { video_ids: ids, tag }),
  renameTag: (oldTag, newTag) => postJson('/api/videos/rename_tag', { old_tag: oldTag, new_tag: newTag }),
  clearAutoTags: (ids) => postJson('/api/videos/clear_auto_tags', { video_ids: ids }),
  clearTags: (ids) => postJson('/api/videos/clear_tags', { video_ids: ids }),
  /** changes: [{ video_id, tags }], each video's whole text as it is to be stored. */
  setTagsBatch: (changes) => postJson('/api/videos/tags_batch', { changes }),

  deleteFiles: (ids) => postJson('/api/videos/delete', { video_ids: ids }),
  /** options.keepalive: sent as the page is left. */
  hide: (ids, options) => postJson('/api/videos/remove_from_db', { video_ids: ids }, options),
  restore: (ids) => postJson('/api/videos/restore_from_db', { video_ids: ids }),
  unregister: (ids) => postJson('/api/videos/reset_registration', { video_ids: ids }),

  settings: () => getJson('/api/settings'),
  catalogueLocation: () => getJson('/api/catalogue-location'),
  openCatalogueFolder: () => postJson('/api/open-catalogue-folder', {}),
  saveSettings: (videoDir, thumbSize) => postJson('/api/settings', { video_dir: videoDir, thumb_size: thumbSize }),
  uiSettings: () => getJson('/api/ui-settings'),
  saveUiSettings: (uiState, options) => postJson('/api/ui-settings', { ui_state: uiState }, options),
  selectFolder: () => getJson('/api/select-folder'),
  /** The folder watcher now: { enabled, watched, checked, unwatched: [{ folder, reason }], scanning, waiting }. */
  watchStatus: () => getJson('/api/watch-status'),
  watchSettings: () => getJson('/api/watch-settings'),
  /** Times left out keep their stored values. */
  saveWatchSettings: (enabled) => postJson('/api/watch-settings', { enabled: Boolean(enabled) }),

  importCsv: (file) => postFile('/api/import-csv', file),
  /** What importCsv(file) would change: { rows, changes, unchanged, unknown, sample }. */
  previewImportCsv: (file) => postFile('/api/import-csv/preview', file),
  undoImportCsv: () => postJson('/api/import-csv/undo'),
  exportCsv: () => download('/api/export-csv', 'Kestrava_Tags.csv'),
  backupDb: () => download('/api/backup-db', 'Kestrava_backup.db'),

  shutdown: () => fireAndForget('/api/shutdown'),
  restart: () => fireAndForget('/api/restart'),
};
