// The background tasks the dock can launch, by the kind its buttons name, with the task name
// the server's status record reports for each, and which of them make covers or open files.
import { api } from './api.js';

/** kind -> { label, name, start }; `start` returns the launch reply (null: launched another way). */
export const TASKS = {
  scan: { label: 'スキャン', name: '動画スキャン', start: () => api.startScan() },
  thumbnails: { label: 'サムネイル生成', name: 'サムネイル生成', start: () => api.startThumbnails() },
  metadata: { label: '情報補完', name: '情報補完', start: () => api.updateMetadata() },
  cleanup: { label: 'リンク切れ整理', name: 'リンク切れ整理', start: () => api.cleanGhosts() },
  'folder-tags': { label: 'フォルダタグ', name: 'フォルダ構造タグ化', start: () => api.addFolderTags() },
  incomplete: { label: '未完成サムネを再生成', name: 'サムネ再生成', start: null },
  strips: { label: 'フィルムストリップ生成', name: 'フィルムストリップ生成', start: () => api.startStrips() },
  'retry-failed': { label: '失敗したものを再試行', name: 'サムネイル生成', start: () => api.retryFailedThumbnails() },
};

/** Task names whose run makes thumbnail sets. */
export const THUMBNAIL_TASKS = new Set(['サムネイル生成', 'サムネ再生成']);

/** Task names whose run reads the files, and so brings the file details up to date. */
export const OPENS_FILES = new Set([...THUMBNAIL_TASKS, TASKS.metadata.name]);
