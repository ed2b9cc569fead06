// Imports one of the page's own modules (frontend/static) into Node for a test. The page's
// files are ES modules ending in ".js" with no package file saying so, which some Node
// versions read as CommonJS; the module is therefore imported from a copy named ".mjs". Only
// modules that import nothing of the page itself can be loaded this way.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const STATIC_DIR = join(here, '..', '..', 'frontend', 'static');

export async function importPageModule(name) {
  const dir = mkdtempSync(join(tmpdir(), 'kestrava-page-'));
  try {
    const copy = join(dir, name.replace(/\.js$/, '.mjs'));
    copyFileSync(join(STATIC_DIR, name), copy);
    return await import(pathToFileURL(copy).href);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
