// Writes index.html (from the shell) and the manifest for one web build.
// Usage: node make-page.mjs --shell shell.html --manifest manifest.webmanifest --out DIR --script x.js --title T
import fs from 'node:fs';
import path from 'node:path';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const key of ['shell', 'manifest', 'out', 'script', 'title']) {
  if (!args[key]) {
    console.error(`make-page: missing --${key}`);
    process.exit(2);
  }
}
const escape = (s) => s.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
fs.mkdirSync(args.out, { recursive: true });
const html = fs.readFileSync(args.shell, 'utf8').replaceAll('@TITLE@', escape(args.title)).replaceAll('@SCRIPT@', escape(args.script));
fs.writeFileSync(path.join(args.out, 'index.html'), html);
const manifest = JSON.parse(fs.readFileSync(args.manifest, 'utf8'));
manifest.name = args.title;
fs.writeFileSync(path.join(args.out, 'manifest.webmanifest'), JSON.stringify(manifest, null, 2) + '\n');
