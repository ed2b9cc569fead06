// A stand-in for the Kestrava server, for working on the page and measuring it: it serves
// frontend/ the way the real server does ("/" the page, "/static" the frontend folder,
// "/thumbnails" the thumbnail files) and answers the JSON API from memory.
// Thumbnails are drawn as SVG pictures, so a generated catalogue of any size has covers.
//
//   node mock_server.mjs [--count 100000] [--port 0] [--seed 7] [--workdir DIR]
//
// It prints "http://127.0.0.1:{port}" on its first line, as the real server does. With
// --count 0 it starts empty; its scan then registers the video files found below the saved
// folders, and playback writes temp_playlist.m3u8 in --workdir and runs xdg-open from PATH.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { readFile, readdir, stat, writeFile, unlink } from 'node:fs/promises';
import { createServer } from 'node:http';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { addTagToText, clearAutoTagsInText, readTagList, removeTagFromText, renameTagInText } from '../../frontend/static/tags.js';

const here = dirname(fileURLToPath(import.meta.url));
const FRONTEND = resolve(here, '../../frontend');
const VIDEO_SUFFIXES = ['.mp4', '.avi', '.mkv', '.wmv', '.mov', '.ts', '.m2ts'];
const JOURNAL_SIZE = 100000;
const JOURNAL_READ_LIMIT = 5000;
const MIME = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml', '.jpg': 'image/jpeg', '.png': 'image/png', '.json': 'application/json' };

// ---------- Generated catalogue ----------

function random(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const FOLDERS = ['アニメ', '映画', '旅行/2023', '旅行/2024', '家族', 'ライブ', 'Downloads', '録画/ドラマ', '録画/ニュース', 'Music Videos', '講義/数学', '講義/物理'];
const WORDS_A = ['夏の', '夜の', '青い', '静かな', 'Sunset', 'Morning', '最後の', '小さな', 'Ocean', '秘密の', 'City', '遠い'];
const WORDS_B = ['海', '旅', '記録', '約束', 'Drive', 'Walk', '花火', '星空', 'Concert', 'ライブ', '特集', 'Trip'];
const TAGS = ['人物/山田', '人物/佐藤', '人物/鈴木/幼少期', 'ジャンル/アクション', 'ジャンル/ドキュメンタリー', 'ジャンル/音楽', 'お気に入り', '要確認', '4K', '人物_田中', '人物_高橋', '場所/京都', '場所/北海道', '場所/沖縄'];

const pad = (n, w = 2) => String(n).padStart(w, '0');

function timeText(ms, rnd) {
  const d = new Date(ms);
  const micro = Math.floor(rnd() * 1e6);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}.${pad(micro, 6)}`;
}

function nowText() {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}.${pad(d.getMilliseconds() * 1000, 6)}`;
}

function blankRecord(id, filename, filePath) {
  const now = nowText();
  return { id, filename, file_path: filePath, has_thumbnail: false, tags: '', star_count: 0, score: 0, play_count: 0, file_size: 0.0, duration: 0.0, added_at: now, last_accessed: now, file_mtime: now, comment1: '', comment2: '', comment3: '' };
}

export function generateCatalogue(count, seed = 7) {
  const rnd = random(seed);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const start = Date.UTC(2019, 0, 1);
  const span = Date.UTC(2025, 5, 1) - start;
  const records = [];
  for (let id = 1; id <= count; id += 1) {
    const folder = pick(FOLDERS);
    const filename = `${pick(WORDS_A)}${pick(WORDS_B)}_${pad(id, 5)}${pick(['.mp4', '.mp4', '.mkv', '.mov', '.ts'])}`;
    const record = blankRecord(id, filename, `D:\\Videos\\${folder.replaceAll('/', '\\')}\\${filename}`);
    const tags = new Set();
    const n = Math.floor(rnd() * rnd() * 5);
    for (let i = 0; i < n; i += 1) tags.add(pick(TAGS));
    if (rnd() < 0.5) tags.add(`フォルダ/${folder}`);
    const added = start + rnd() * span;
    Object.assign(record, {
      has_thumbnail: rnd() < 0.75,
      tags: [...tags].join(', '),
      star_count: Math.min(5, Math.floor(rnd() * rnd() * 6.5)),
      play_count: rnd() < 0.6 ? 0 : Math.floor(rnd() * 40),
      file_size: Math.round(5e7 + rnd() * rnd() * 8e9),
      duration: Math.round((30 + rnd() * rnd() * 10800) * 1000) / 1000,
      added_at: timeText(added, rnd),
      file_mtime: timeText(added - rnd() * 86400e3 * 200, rnd),
    });
    record.last_accessed = record.play_count > 0 ? timeText(added + rnd() * (Date.now() - added), rnd) : record.added_at;
    records.push(record);
  }
  return records;
}

// ---------- Thumbnails ----------

/**
 * JPEG frames like the real ones (640 px wide), made once with ffmpeg into output/mock-thumbs:
 * a few looks, five frames each. Without ffmpeg the frames are SVG pictures instead.
 */
const LOOKS = 6;
function makeJpegFrames() {
  const dir = join(here, 'output', 'mock-thumbs');
  const sources = ['testsrc', 'testsrc2', 'smptehdbars', 'rgbtestsrc', 'yuvtestsrc', 'pal100bars'];
  try {
    mkdirSync(dir, { recursive: true });
    const frames = [];
    for (let look = 0; look < LOOKS; look += 1) {
      const files = [1, 2, 3, 4, 5].map((n) => join(dir, `${look}_${n}.jpg`));
      if (!files.every((f) => existsSync(f))) {
        const made = spawnSync('ffmpeg', ['-hide_banner', '-loglevel', 'error', '-y', '-f', 'lavfi', '-i', `${sources[look]}=size=640x360:rate=1:duration=5`,
          '-vf', `hue=h=${look * 50}`, '-q:v', '4', join(dir, `${look}_%d.jpg`)]);
        if (made.status !== 0) return null;
      }
      frames.push(files.map((f) => readFileSync(f)));
    }
    return frames;
  } catch {
    return null;
  }
}

function frameSvg(id, n) {
  const hue = (id * 47) % 360;
  const x = 20 + n * 48;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="320" height="180" viewBox="0 0 320 180">
<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="hsl(${hue},45%,${28 + n * 4}%)"/><stop offset="1" stop-color="hsl(${(hue + 40) % 360},55%,${14 + n * 3}%)"/></linearGradient></defs>
<rect width="320" height="180" fill="url(#g)"/><circle cx="${x}" cy="${60 + n * 12}" r="${26 + n * 3}" fill="hsla(${(hue + 180) % 360},70%,70%,0.35)"/>
<rect x="0" y="150" width="320" height="30" fill="rgba(0,0,0,0.25)"/><text x="12" y="171" font-family="sans-serif" font-size="14" fill="#fff">#${id} · ${n}/5</text></svg>`;
}

// ---------- The server ----------

/** frontend: the folder served as the page (this checkout's frontend/ unless another is named, as the benchmarks do). */
// The file details the stand-in reports for a video whose thumbnails were made: a cycle of
// common shapes (one portrait, one square), so that every class and orientation occurs.
const MEDIA_SHAPES = [
  { width: 1920, height: 1080, fps: 29.97, codec: 'h264', bit_rate: 4200000 },
  { width: 1280, height: 720, fps: 30, codec: 'h264', bit_rate: 2500000 },
  { width: 640, height: 480, fps: 25, codec: 'mpeg4', bit_rate: 900000 },
  { width: 3840, height: 2160, fps: 60, codec: 'hevc', bit_rate: 18000000 },
  { width: 1080, height: 1920, fps: 30, codec: 'h264', bit_rate: null },
  { width: 720, height: 720, fps: null, codec: 'vp9', bit_rate: null },
];

export function mediaOfRecord(id) {
  return { id, ...MEDIA_SHAPES[id % MEDIA_SHAPES.length] };
}

export function createMockServer({ count = 0, seed = 7, workdir = process.cwd(), scanDelayMs = 0, frontend = FRONTEND } = {}) {
  const FRONTEND_DIR = resolve(frontend);
  let records = generateCatalogue(count, seed);
  let importUndo = [];  // what the last import replaced
  const jpegs = makeJpegFrames();
  let listingCache = new Map();
  const settings = new Map();
  const logs = [];
  const status = { is_running: false, task_name: '', progress_str: '', percent: 0, cancel_requested: false };
  // The damage the catalogue-health route tells (empty: a sound catalogue); set by a test.
  let damage = '';

  // The catalogue version: drawn at start, counted up at every change of the records.
  const run = Math.random().toString(16).slice(2, 10);
  let version = 0;
  const changed = () => { listingCache = new Map(); version += 1; };
  const nextId = () => records.reduce((m, r) => Math.max(m, r.id), 0) + 1;
  const byIds = (ids) => { const s = new Set(ids); return records.filter((r) => s.has(r.id)); };
  const hidden = (r) => r.comment3 === 'ignored';
  const exists = async (p) => { try { await stat(p); return true; } catch { return false; } };

  function log(message) {
    const d = new Date();
    const line = `[${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}] ${message}`;
    logs.push(line);
    if (logs.length > 300) logs.shift();
  }
  function setStatus(running, name = '', text = '', percent = 0) {
    status.is_running = running;
    if (running) Object.assign(status, { task_name: name, progress_str: text, percent });
    else status.cancel_requested = false;
  }
  // The journal of completed sets, as the real server keeps it: the newest JOURNAL_SIZE ids,
  // journal.ids[i] under sequence number journal.first + i.
  const journal = { ids: [], first: 1 };
  const setCompleted = (id) => {
    journal.ids.push(id);
    if (journal.ids.length > JOURNAL_SIZE) { journal.first += journal.ids.length - JOURNAL_SIZE; journal.ids.splice(0, journal.ids.length - JOURNAL_SIZE); }
  };
  function completedAfter(text) {
    const newest = journal.first + journal.ids.length - 1;
    if (text === 'latest') return { ids: [], next: newest };
    if (text !== null && (!/^\+?\d+$/.test(text) || BigInt(text.replace('+', '')) > 2n ** 63n - 1n)) return 422;
    const after = text === null ? 0 : Number(text.replace('+', ''));
    if (after < journal.first - 1 || after > newest) return { ids: [], next: newest, too_old: true };
    const last = Math.min(newest, after + JOURNAL_READ_LIMIT);
    return { ids: journal.ids.slice(after + 1 - journal.first, last + 1 - journal.first), next: last };
  }
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  function launch(task) { setTimeout(() => task().catch((e) => log(`エラー: ${e.message}`)).finally(() => setStatus(false)), 5); return { message: '開始しました' }; }

  function folderList() {
    const text = settings.has('VIDEO_DIR') ? settings.get('VIDEO_DIR') : 'C:\\Videos';
    return text.replaceAll(',', '\n').split('\n').filter((s) => s.trim() !== '')
      .map((s) => s.trim().replace(/^"+|"+$/g, '').replace(/^'+|'+$/g, ''));
  }

  async function walk(folder, found) {
    let entries;
    try { entries = await readdir(folder, { withFileTypes: true }); } catch { return; }
    for (const entry of entries) {
      const full = join(folder, entry.name);
      if (entry.isDirectory()) await walk(full, found);
      else if (VIDEO_SUFFIXES.some((s) => entry.name.toLowerCase().endsWith(s))) found.push(full);
    }
  }

  const tasks = {
    async scan() {
      setStatus(true, '動画スキャン', 'フォルダを確認中...', 0);
      log('▶ スキャンを開始します...');
      let added = 0;
      for (const folder of folderList()) {
        if (!(await exists(folder))) { log(`⚠️ スキップ: フォルダが見つかりません -> ${folder}`); continue; }
        log(`📁 検索中: ${folder}`);
        const found = [];
        await walk(folder, found);
        for (const path of found) {
          if (records.some((r) => r.file_path === path)) continue;
          const info = await stat(path);
          const record = blankRecord(nextId(), path.split(sep).pop(), path);
          record.file_size = info.size;
          records.push(record);
          added += 1;
          if (scanDelayMs) { setStatus(true, '動画スキャン', `${added} 件追加...`, 50); await sleep(scanDelayMs); }
        }
        if (status.cancel_requested) break;
      }
      changed();
      log(`■ スキャン終了！ 新規追加: ${added}件`);
    },
    async thumbnails() {
      setStatus(true, 'サムネイル生成', '対象ファイルを確認中...', 0);
      log('▶ サムネイルの作成を開始します...');
      const targets = [];
      for (const r of records) if (!r.has_thumbnail && (count > 0 || (await exists(r.file_path)))) targets.push(r);
      if (targets.length === 0) { log('■ 生成が必要な動画はありませんでした。'); return; }
      for (const [i, r] of targets.entries()) {
        if (status.cancel_requested) break;
        setStatus(true, 'サムネイル生成', `${i + 1} / ${targets.length} 件`, Math.trunc((i / targets.length) * 100));
        r.has_thumbnail = true;
        setCompleted(r.id);
        if (r.duration === 0) r.duration = 3.0;
        if ((i + 1) % 10 === 0 || i + 1 === targets.length) log(`  ... サムネ生成中 (${i + 1} / ${targets.length} 件完了)`);
      }
      changed();
      log('■ サムネイル生成処理を終了しました。');
    },
    rebuild(ids) {
      return async () => {
        setStatus(true, 'サムネ再生成', '準備中...', 0);
        const targets = byIds(ids);
        log(`▶ ${targets.length}件のサムネイル再生成を開始します...`);
        for (const [i, r] of targets.entries()) {
          if (status.cancel_requested) break;
          setStatus(true, 'サムネ再生成', `${i + 1} / ${targets.length} 件`, Math.trunc((i / targets.length) * 100));
          r.has_thumbnail = true;
          setCompleted(r.id);
          await sleep(2);
        }
        changed();
        log('■ サムネイル再生成処理を終了しました。');
      };
    },
    async metadata() {
      setStatus(true, '情報補完', '解析中...', 0);
      log('▶ 情報補完を開始します...');
      await sleep(300);
      log('■ 情報補完処理を終了しました。');
    },
    async cleanup(keepUnreachable = false) {
      setStatus(true, 'リンク切れ整理', 'DBを解析中...', 0);
      log('▶ リンク切れ整理を開始します...');
      let removed = 0;
      if (count === 0) {
        const unreachable = keepUnreachable ? (await ghostPreview()).folders.filter((f) => !f.reachable).map((f) => f.folder) : [];
        const keep = [];
        for (const r of records) {
          if (await exists(r.file_path) || unreachable.some((f) => r.file_path.startsWith(f))) keep.push(r);
          else removed += 1;
        }
        records = keep;
        changed();
      }
      log(`■ 整理完了！存在しない ${removed} 件の動画をDBから削除しました。`);
    },
    async folderTags() {
      setStatus(true, 'フォルダ構造タグ化', '処理中...', 50);
      const folders = folderList();
      log('▶ フォルダ構造の自動タグ化を開始します...');
      let tagged = 0;
      for (const r of records) {
        const base = folders.find((f) => r.file_path.startsWith(f));
        if (!base) continue;
        const rel = dirname(r.file_path).slice(base.length).replace(/^[\\/]+/, '').replaceAll('\\', '/');
        if (!rel || rel.startsWith('..')) continue;
        const tag = `フォルダ/${rel}`;
        if (!readTagList(r.tags).includes(tag)) { r.tags = addTagToText(r.tags, tag); tagged += 1; }
      }
      changed();
      log(`■ ${tagged}件の動画に「フォルダタグ」を付与しました！`);
    },
  };

  /** What a cleanup would remove: missing files, by folder of the folder list, and whether each folder can be reached. */
  async function ghostPreview() {
    const folders = [];
    for (const folder of folderList()) folders.push({ folder, reachable: await exists(folder), missing: 0 });
    let missing = 0;
    for (const r of records) {
      if (count > 0 || await exists(r.file_path)) continue;
      missing += 1;
      const home = folders.find((f) => r.file_path.startsWith(f.folder));
      if (home) home.missing += 1;
    }
    return { missing, folders };
  }

  async function openWith(path) {
    spawnSync('xdg-open', [path], { stdio: 'ignore' });
  }

  const body = async (req) => {
    const chunks = [];
    for await (const c of req) chunks.push(c);
    return Buffer.concat(chunks);
  };

  async function api(req, url) {
    const path = url.pathname;
    const method = req.method;
    const json = async () => { try { return JSON.parse((await body(req)).toString('utf8') || '{}'); } catch { return null; } };
    const ok = { status: 'success' };
    let m;
    if (method === 'GET') {
      switch (path) {
        case '/api/heartbeat': return { status: 'ok' };
        case '/api/catalogue-health': return { ok: !damage, message: damage };
        case '/api/status': return { ...status };
        case '/api/logs': return { logs: logs.slice() };
        case '/api/cancel':
          if (!status.is_running) return { message: '実行中のタスクはありません。' };
          status.cancel_requested = true;
          return { message: '中止リクエストを受け付けました。' };
        case '/api/settings': {
          const width = Number.parseInt(settings.get('THUMB_SIZE') ?? '640', 10);
          return { video_dir: settings.has('VIDEO_DIR') ? settings.get('VIDEO_DIR') : 'C:\\Videos', thumb_size: Number.isNaN(width) ? 640 : width };
        }
        case '/api/ui-settings': return settings.has('UI_PREFERENCES') ? JSON.parse(settings.get('UI_PREFERENCES')) : {};
        case '/api/select-folder': {
          const chosen = spawnSync('zenity', ['--file-selection', '--directory', '--title=管理対象の動画フォルダを選択してください'], { encoding: 'utf8' });
          if (chosen.error) return { error: String(chosen.error.message) };
          return { folder: chosen.status === 0 ? chosen.stdout.trim() : '' };
        }
        case '/api/start-scan': return launch(tasks.scan);
        case '/api/start-thumbnails': return launch(tasks.thumbnails);
        case '/api/update-metadata': return launch(tasks.metadata);
        case '/api/clean-ghosts': {
          const keep = (url.searchParams.get('keep_unreachable') ?? 'false').toLowerCase();
          return launch(() => tasks.cleanup(keep === 'true' || keep === '1'));
        }
        case '/api/clean-ghosts/preview': return ghostPreview();
        case '/api/catalogue-version': return { version: `${run}-${version}` };
        case '/api/catalogue-location': return { path: resolve(workdir, 'app.db'), folder: resolve(workdir) };
        case '/api/videos/add_folder_tags': return launch(tasks.folderTags);
        case '/api/strips': return { ids: [], frame_width: 160 };
        case '/api/strip-settings': return { frame_count: Number(settings.get('STRIP_FRAMES') ?? 24), min: 8, max: 64 };
        case '/api/videos/media': return records.filter((r) => r.has_thumbnail).map((r) => mediaOfRecord(r.id));
        case '/api/videos/unreadable': return [];
        case '/api/videos/incomplete_thumbs': return { ids: records.filter((r) => !hidden(r) && !r.has_thumbnail).map((r) => r.id) };
        case '/api/thumbnails/completed': return completedAfter(url.searchParams.get('after'));
        case '/api/shutdown': setTimeout(() => process.kill(process.pid, 'SIGTERM'), 0); return null;
        case '/api/restart': setTimeout(() => process.kill(process.pid, 'SIGTERM'), 0); return null;
        case '/api/videos': {
          const flag = (url.searchParams.get('show_ignored') ?? 'false').toLowerCase();
          if (!['true', 'false', '1', '0'].includes(flag)) return 422;
          const showIgnored = flag === 'true' || flag === '1';
          if (!listingCache.has(showIgnored)) listingCache.set(showIgnored, Buffer.from(JSON.stringify(records.filter((r) => hidden(r) === showIgnored))));  // bytes, made once: the real server starts its reply at once
          return { raw: listingCache.get(showIgnored) };
        }
        default: break;
      }
      if ((m = /^\/api\/play\/(\d+)$/.exec(path))) {
        const r = records.find((x) => x.id === Number(m[1]));
        if (!r) return { error: 'DBに存在しません。' };
        if (count === 0 && !(await exists(r.file_path))) return { error: 'ファイルが見つかりません。' };
        r.play_count += 1; r.last_accessed = nowText(); changed();
        await openWith(r.file_path);
        return { status: 'playing' };
      }
      if (path === '/api/export-csv') return { file: `\ufeffID,Filename,File Path,Tags,Star Count\r\n`, type: 'text/csv', name: 'Kestrava_Tags_mock.csv' };
      if (path === '/api/backup-db') return { file: 'SQLite format 3\0', type: 'application/octet-stream', name: 'Kestrava_backup_mock.db' };
      return 404;
    }
    if (method !== 'POST') return 405;
    if (path === '/api/import-csv' || path === '/api/import-csv/preview') {
      // The import's rules in brief: fields split at commas, last row wins, stars clamped.
      const raw = (await body(req)).toString('utf8');
      const wanted = new Map();
      let rows = 0;
      for (const line of raw.split(/\r?\n/).filter((l) => /^\d+,/.test(l))) {
        const [id, , , tags, stars] = line.split(',');
        const w = wanted.get(Number(id)) ?? { records: 0 };
        w.records += 1; w.tags = (tags ?? '').trim();
        if (stars !== undefined && /^\s*-?\d+\s*$/.test(stars)) w.stars = Math.max(0, Math.min(5, Number(stars)));
        wanted.set(Number(id), w);
        rows += 1;
      }
      const known = records.filter((r) => wanted.has(r.id)).sort((a, b) => a.id - b.id);
      const changes = known.filter((r) => { const w = wanted.get(r.id); return r.tags !== w.tags || (w.stars !== undefined && r.star_count !== w.stars); });
      if (path.endsWith('/preview')) {
        return {
          rows, changes: changes.length, unchanged: known.length - changes.length, unknown: wanted.size - known.length,
          sample: changes.slice(0, 50).map((r) => { const w = wanted.get(r.id); return { id: r.id, filename: r.filename, tags: [r.tags, w.tags], star_count: [r.star_count, w.stars ?? r.star_count] }; }),
        };
      }
      importUndo = changes.map((r) => ({ id: r.id, tags: r.tags, star_count: r.star_count }));
      for (const r of changes) { const w = wanted.get(r.id); r.tags = w.tags; if (w.stars !== undefined) r.star_count = w.stars; }
      changed();
      return { status: 'success', message: `${known.reduce((n, r) => n + wanted.get(r.id).records, 0)} 件の動画情報を一括更新しました！` };
    }
    if (path === '/api/import-csv/undo') {
      const back = importUndo.filter((u) => records.some((r) => r.id === u.id));
      importUndo = [];
      if (back.length === 0) return { error: '元に戻せる読み込みはありません。' };
      for (const u of back) Object.assign(records.find((r) => r.id === u.id), { tags: u.tags, star_count: u.star_count });
      changed();
      return { status: 'success', message: `${back.length} 件を元に戻しました` };
    }
    if (!(req.headers['content-type'] ?? '').startsWith('application/json')) return 415;
    const b = await json();
    if (!b || typeof b !== 'object') return 422;
    const ids = Array.isArray(b.video_ids) ? b.video_ids : null;
    changed();
    if ((m = /^\/api\/videos\/(\d+)\/(stars|tags|open_folder)$/.exec(path))) {
      const r = records.find((x) => x.id === Number(m[1]));
      if (m[2] === 'stars') { if (!Number.isInteger(b.star_count)) return 422; if (r) r.star_count = Math.max(0, Math.min(5, b.star_count)); return ok; }
      if (m[2] === 'tags') { if (typeof b.tags !== 'string') return 422; if (r) r.tags = b.tags; return ok; }
      if (!r || (count === 0 && !(await exists(r.file_path)))) return { error: 'ファイルが見つかりません。' };
      await openWith(dirname(r.file_path));
      return ok;
    }
    if (path === '/api/open-catalogue-folder') {
      await openWith(resolve(workdir));
      return ok;
    }
    if (path === '/api/settings') {
      if (typeof b.video_dir !== 'string') return 422;
      settings.set('VIDEO_DIR', b.video_dir);
      settings.set('THUMB_SIZE', String(b.thumb_size ?? 640));
      return { status: 'success', message: '保存しました' };
    }
    if (path === '/api/strip-settings') {
      if (!Number.isInteger(b.frame_count)) return 422;
      if (b.frame_count < 8 || b.frame_count > 64) return { error: `フィルムストリップのコマ数は 8 から 64 の間で指定してください（指定値: ${b.frame_count}）` };
      settings.set('STRIP_FRAMES', String(b.frame_count));
      return { status: 'success', message: '保存しました' };
    }
    if (path === '/api/ui-settings') {
      if (!b.ui_state || typeof b.ui_state !== 'object' || Array.isArray(b.ui_state)) return 422;
      settings.set('UI_PREFERENCES', JSON.stringify(b.ui_state));
      return ok;
    }
    if (path === '/api/videos/rename_tag') {
      const oldTag = String(b.old_tag ?? '').trim();
      const newTag = String(b.new_tag ?? '').trim();
      for (const r of records) r.tags = renameTagInText(r.tags, oldTag, newTag);
      return ok;
    }
    if (path === '/api/videos/tags_batch') {
      const item = (c) => c !== null && typeof c === 'object' && !Array.isArray(c) && Number.isInteger(c.video_id) && typeof c.tags === 'string';
      if (!Array.isArray(b.changes) || !b.changes.every(item)) return 422;
      const byId = new Map(records.map((r) => [r.id, r]));
      for (const c of b.changes) { const r = byId.get(c.video_id); if (r) r.tags = c.tags; }
      return ok;
    }
    if (!ids) return 422;
    switch (path) {
      case '/api/play_multiple': {
        const found = byIds(ids);
        if (found.length === 0) return { error: '動画が見つかりません。' };
        const playable = [];
        for (const r of found) if (count > 0 || (await exists(r.file_path))) { playable.push(r); r.play_count += 1; r.last_accessed = nowText(); }
        if (playable.length === 0) return { error: '再生可能なファイルが見つかりません。' };
        if (b.mode === 'windows') { for (const r of playable) await openWith(r.file_path); return { status: 'playing_windows', count: playable.length }; }
        const list = resolve(workdir, 'temp_playlist.m3u8');
        await writeFile(list, ['#EXTM3U', ...playable.map((r) => r.file_path)].join('\n') + '\n');
        await openWith(list);
        return { status: 'playing', count: playable.length };
      }
      case '/api/videos/rebuild_thumbnails': return launch(tasks.rebuild(ids));
      case '/api/videos/bulk_stars': {
        if (!Number.isInteger(b.star_count) || !ids.every(Number.isInteger)) return 422;
        for (const r of byIds(ids)) r.star_count = Math.max(0, Math.min(5, b.star_count));
        return ok;
      }
      case '/api/videos/bulk_tags': { const tag = String(b.tag ?? '').trim(); for (const r of byIds(ids)) r.tags = addTagToText(r.tags, tag); return ok; }
      case '/api/videos/bulk_remove_tags': { const tag = String(b.tag ?? '').trim(); for (const r of byIds(ids)) r.tags = removeTagFromText(r.tags, tag); return ok; }
      case '/api/videos/clear_auto_tags': for (const r of byIds(ids)) r.tags = clearAutoTagsInText(r.tags); return ok;
      case '/api/videos/clear_tags': for (const r of byIds(ids)) r.tags = ''; return ok;
      case '/api/videos/remove_from_db': for (const r of byIds(ids)) { r.comment3 = 'ignored'; r.has_thumbnail = false; } return ok;
      case '/api/videos/restore_from_db': for (const r of byIds(ids)) r.comment3 = ''; return ok;
      case '/api/videos/reset_registration': { const s = new Set(ids); records = records.filter((r) => !s.has(r.id)); return ok; }
      case '/api/videos/delete': {
        const s = new Set(ids);
        for (const r of byIds(ids)) if (count === 0) await unlink(r.file_path).catch(() => {});
        records = records.filter((r) => !s.has(r.id));
        return ok;
      }
      default: return 404;
    }
  }

  async function serveFile(res, file) {
    try {
      const data = await readFile(file);
      res.writeHead(200, { 'Content-Type': MIME[extname(file)] ?? 'application/octet-stream' });
      res.end(data);
    } catch {
      res.writeHead(404, { 'Content-Type': 'application/json' }).end('{"detail":"Not Found"}');
    }
  }

  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const path = decodeURIComponent(url.pathname);
    let m;
    try {
      if (path === '/') return await serveFile(res, join(FRONTEND_DIR, 'index.html'));
      if (path.startsWith('/static/')) {
        const file = normalize(join(FRONTEND_DIR, path.slice('/static/'.length)));
        if (!file.startsWith(FRONTEND_DIR + sep)) return res.writeHead(404).end();
        return await serveFile(res, file);
      }
      if ((m = /^\/thumbnails\/(\d+)(?:_([1-5]))?\.jpg$/.exec(path))) {
        const r = records.find((x) => x.id === Number(m[1]));
        if (!r || !r.has_thumbnail) return res.writeHead(404).end();
        const n = Number(m[2] ?? 3);
        if (jpegs) return res.writeHead(200, { 'Content-Type': 'image/jpeg' }).end(jpegs[r.id % LOOKS][n - 1]);
        res.writeHead(200, { 'Content-Type': 'image/svg+xml' });
        return res.end(frameSvg(r.id, n));
      }
      if (!path.startsWith('/api/')) return res.writeHead(404).end();
      const reply = await api(req, url);
      if (reply === null) { req.socket.destroy(); return undefined; }
      if (typeof reply === 'number') return res.writeHead(reply, { 'Content-Type': 'application/json' }).end(`{"detail":${reply}}`);
      if (reply.raw !== undefined) return res.writeHead(200, { 'Content-Type': 'application/json' }).end(reply.raw);
      if (reply.file !== undefined) return res.writeHead(200, { 'Content-Type': reply.type, 'Content-Disposition': `attachment; filename="${reply.name}"` }).end(reply.file);
      return res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(reply));
    } catch (error) {
      return res.writeHead(500, { 'Content-Type': 'application/json' }).end(JSON.stringify({ detail: String(error) }));
    }
  });
  return {
    server,
    listen(port = 0) {
      return new Promise((ok) => server.listen(port, '127.0.0.1', () => ok(`http://127.0.0.1:${server.address().port}`)));
    },
    close: () => new Promise((ok) => { server.closeAllConnections?.(); server.close(() => ok()); }),
    setDamage: (text) => { damage = text; },
  };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const arg = (name, fallback) => {
    const at = process.argv.indexOf(`--${name}`);
    return at > 0 ? process.argv[at + 1] : fallback;
  };
  const mock = createMockServer({
    count: Number(arg('count', '0')),
    seed: Number(arg('seed', '7')),
    workdir: resolve(arg('workdir', process.cwd())),
    scanDelayMs: Number(arg('scan-delay', '0')),
  });
  const url = await mock.listen(Number(arg('port', '0')));
  process.stdout.write(`${url}\n`);
}
