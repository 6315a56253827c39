// Writes one web build's site folder from what the link step left in a staging folder: the
// script, wasm and data under content-hashed names (so a server may cache them for ever), the
// page, the manifest, the icons, and the service worker that lists every file with its hash.
// Usage: node make-site.mjs --from STAGING --script x.js --shell shell.html
//          --manifest manifest.webmanifest --worker service-worker.js --title T --out SITE
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const key of ['from', 'script', 'shell', 'manifest', 'worker', 'title', 'out']) {
  if (!args[key]) {
    console.error(`make-site: missing --${key}`);
    process.exit(2);
  }
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const escape = (s) => s.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const read = (name) => {
  const file = path.join(args.from, name);
  if (!fs.existsSync(file)) {
    console.error(`make-site: ${file} is missing`);
    process.exit(1);
  }
  return fs.readFileSync(file);
};

const written = new Map();  // site file name -> bytes
const stem = args.script.replace(/\.js$/, '');
const hashed = {};
for (const [role, ext] of [['script', '.js'], ['wasm', '.wasm'], ['data', '.data']]) {
  const bytes = read(stem + ext);
  const name = `${stem}.${sha256(bytes).slice(0, 12)}${ext}`;
  written.set(name, bytes);
  hashed[role] = { url: name, bytes: bytes.length, base: stem + ext };
}

// The page names the hashed files; the emscripten script asks for the plain names.
const shell = fs.readFileSync(args.shell, 'utf8');
written.set('index.html', Buffer.from(shell.replaceAll('@TITLE@', escape(args.title))
  .replace('@FILES@', JSON.stringify(hashed))));

const manifest = JSON.parse(fs.readFileSync(args.manifest, 'utf8'));
manifest.name = args.title;
written.set('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 2) + '\n'));
for (const name of fs.readdirSync(args.from)) if (/^icon-[\w-]+\.png$/.test(name)) written.set(name, read(name));

// The worker precaches everything above; its cache is named after the hash of the whole list.
const files = [...written].sort(([a], [b]) => (a < b ? -1 : 1))
  .map(([url, bytes]) => ({ url, sha256: sha256(bytes), immutable: Object.values(hashed).some((h) => h.url === url) }));
const version = sha256(files.map((f) => `${f.url} ${f.sha256}\n`).join('')).slice(0, 16);
const worker = fs.readFileSync(args.worker, 'utf8');
if (!worker.includes('/*@BUILD@*/ null')) {
  console.error(`make-site: ${args.worker} has no /*@BUILD@*/ null to fill in`);
  process.exit(1);
}
written.set('sw.js', Buffer.from(worker.replace('/*@BUILD@*/ null', JSON.stringify({ version, files }))));

// The folder holds exactly this build: files of earlier builds go.
fs.mkdirSync(args.out, { recursive: true });
for (const name of fs.readdirSync(args.out)) {
  const file = path.join(args.out, name);
  if (!written.has(name) && fs.statSync(file).isFile()) fs.rmSync(file);
}
for (const [name, bytes] of written) {
  const file = path.join(args.out, name);
  if (!fs.existsSync(file) || !fs.readFileSync(file).equals(bytes)) fs.writeFileSync(file, bytes);
}
console.log(`make-site: ${args.out} is build ${version} (${written.size} files)`);
