// Imports the page's own modules (frontend/static) into Node for a test. The page's files are
// ES modules ending in ".js" with no package file saying so, which some Node versions read as
// CommonJS; they are therefore imported from copies named ".mjs", their imports of one another
// renamed alike. Only modules that touch no page (document, window) as they load can be used.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const STATIC_DIR = join(here, '..', '..', 'frontend', 'static');

let copies = null;

function copyAll() {
  const dir = mkdtempSync(join(tmpdir(), 'kestrava-page-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  for (const name of readdirSync(STATIC_DIR).filter((n) => n.endsWith('.js'))) {
    const text = readFileSync(join(STATIC_DIR, name), 'utf8').replace(/(from\s+'\.\/[^']+)\.js'/g, "$1.mjs'");
    writeFileSync(join(dir, name.replace(/\.js$/, '.mjs')), text);
  }
  return dir;
}

/** The module frontend/static/{name} ("tags.js"). */
export function importPageModule(name) {
  copies ??= copyAll();
  return import(pathToFileURL(join(copies, name.replace(/\.js$/, '.mjs'))).href);
}
