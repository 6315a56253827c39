// Frame cost of the game in headless Chromium at a phone's viewport (390 x 844 CSS px, device
// pixel ratio 3, touch), against a blank WebGL 2 page on a canvas of the same size measured in
// the same run. Software GL (SwiftShader) is the only GPU-independent measure here, so read the
// ratio, not the milliseconds.
//
// The base is the one of a finished game: the native program's autoplay bot plays a whole run
// first and its store is loaded into the page. The game is measured at full scale, with shadows
// off, and with dynamic resolution left to settle.
//
//   node web/bench/frame-cost.mjs [--frames N]
// FLOE_WEB_SITE_DIR: the web build's site (default build/web/web/site);
// FLOE_NATIVE: a native floe binary for the bot (default build/headless/apps/floe/floe).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchPhone } from '../tests/browser.mjs';
import { serve } from '../tests/server.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const siteDir = process.env.FLOE_WEB_SITE_DIR || path.join(repo, 'build/web/web/site');
const native = process.env.FLOE_NATIVE || path.join(repo, 'build/headless/apps/floe/floe');
const framesArg = process.argv.indexOf('--frames');
const frames = framesArg > 0 ? Number(process.argv[framesArg + 1]) : 40;

for (const [file, what] of [[path.join(siteDir, 'index.html'), 'the web build'], [native, 'a native build']])
  if (!fs.existsSync(file)) {
    console.error(`frame-cost: ${what} is missing (${file})`);
    process.exit(2);
  }

// The store of a finished run, as the driver's `store set` lines.
function finishedStore() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'floe-frame-cost-'));
  const db = path.join(dir, 'finished.db');
  try {
    execFileSync(native, ['--headless', '--autoplay', '--save', db], { stdio: 'ignore' });
    const dump = execFileSync(native, ['--headless', '--save', db], { input: 'store dump\nquit\n' })
      .toString().split('\n').find((line) => line.startsWith('['));
    return JSON.parse(dump).map((e) => `store set ${e.key} ${e.kind} ${e.value}`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// rAF timestamps of `count` frames after `warmup` more; the median interval in ms.
async function medianFrameMs(page, count, warmup = 10) {
  const stamps = await page.evaluate(([n, w]) => new Promise((resolve) => {
    const t = [];
    const tick = (now) => {
      t.push(now);
      if (t.length <= n + w) requestAnimationFrame(tick);
      else resolve(t.slice(w));
    };
    requestAnimationFrame(tick);
  }), [count, warmup]);
  const gaps = stamps.slice(1).map((t, i) => t - stamps[i]).sort((a, b) => a - b);
  return gaps[Math.floor(gaps.length / 2)];
}

// A canvas sized like the game's (CSS size times the device pixel ratio, capped at 2), cleared
// every frame.
const blankPage = `<!doctype html><html><head><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html,body{margin:0;height:100%;overflow:hidden}canvas{position:fixed;inset:0;width:100vw;height:100vh}</style>
</head><body><canvas></canvas><script>
const c = document.querySelector('canvas'), r = Math.min(devicePixelRatio, 2);
c.width = Math.round(c.clientWidth * r); c.height = Math.round(c.clientHeight * r);
const gl = c.getContext('webgl2', { alpha: false, antialias: true });
const frame = () => { gl.clearColor(0.55, 0.8, 0.95, 1); gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT); requestAnimationFrame(frame); };
requestAnimationFrame(frame);
</script></body></html>`;

const store = finishedStore();
const server = await serve(siteDir);
const phone = await launchPhone();
const { page } = phone;
const rows = [];
try {
  await page.setContent(blankPage);
  const canvas = await page.evaluate(() => [document.querySelector('canvas').width, document.querySelector('canvas').height]);
  const blank = await medianFrameMs(page, frames);
  rows.push({ page: 'blank WebGL 2 page', ms: blank });

  const cmd = (line) => page.evaluate((l) => Module.ccall('floe_command', 'string', ['string'], [l]), line);
  const stats = async () => JSON.parse(await page.evaluate(() => Module.ccall('floe_render_stats', 'string', [], [])));
  const fix = (scale) => page.evaluate((s) => Module.ccall('floe_fix_render_scale', null, ['number'], [s]), scale);
  const waitForBase = async () => {
    for (let i = 0; i < 240 && !(await cmd('scene').catch(() => '')).includes('"S_Base"'); ++i)
      await page.waitForTimeout(250);
  };
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await waitForBase();
  for (const line of ['store clear', ...store]) await cmd(line);
  await page.reload();
  await waitForBase();
  await page.waitForTimeout(4000);  // the splash hand-over and the arrival are done

  const measure = async (label) => {
    const ms = await medianFrameMs(page, frames);
    rows.push({ page: label, ms, ...(await stats()) });
  };
  await fix(1);
  await measure('finished base, full scale');
  await cmd('call /PersistentRoot/HUD/Settings SettingsPanel.ToggleShadows');
  await measure('finished base, full scale, shadows off');
  await cmd('call /PersistentRoot/HUD/Settings SettingsPanel.ToggleShadows');
  await fix(0);
  await page.waitForTimeout(8000);  // dynamic resolution settles
  await measure('finished base, dynamic resolution');
  if (phone.problems.length) console.error(phone.problems.join('\n'));

  console.log(`frame cost at 390 x 844 CSS px, canvas ${canvas[0]} x ${canvas[1]}, median of ${frames} frames`);
  for (const r of rows) {
    const extra = r.drawCalls === undefined ? ''
      : `  scale ${r.renderScale.toFixed(2)}  draw calls ${r.drawCalls} (shadow ${r.shadowDrawCalls})  triangles ${r.triangles}`;
    console.log(`${r.page.padEnd(42)} ${r.ms.toFixed(1).padStart(7)} ms  ${(r.ms / blank).toFixed(2).padStart(6)} x blank${extra}`);
  }
} finally {
  await phone.browser.close();
  server.close();
}
