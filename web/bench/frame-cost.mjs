// Frame cost of the game in headless Chromium at a phone's viewport (390 x 844 CSS px, device
// pixel ratio 3, touch), against a blank WebGL 2 page on a canvas of the same size measured in
// the same run. Software GL (SwiftShader) is the only GPU-independent measure here, so read the
// ratios, not the milliseconds.
//
// Two figures per page: the median interval between animation frames, and the CPU time the
// browser's GPU process spends per frame. Software GL draws in that process, so the second is
// what a frame costs to draw even while the machine is busy with other work (the interval then
// stretches with the load); the page's own CPU time per frame (the game's simulation and draw
// lists) is printed beside them.
//
// The base is that of a finished game: the native program's autoplay bot plays a whole run first
// and its store is loaded into the page. The game is measured at full scale, with shadows off,
// and with dynamic resolution left to settle.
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
const frames = framesArg > 0 ? Number(process.argv[framesArg + 1]) : 60;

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

// CPU time (ms) used so far by the browser's processes of one kind ("gpu-process",
// "renderer"), from /proc.
function cpuMs(browserPid, type) {
  const msPerTick = 1000 / 100;  // USER_HZ
  let total = 0;
  const walk = (pid) => {
    let children = [];
    try {
      children = fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').split(' ').filter(Boolean);
    } catch {
      return;
    }
    for (const child of children) {
      try {
        if (fs.readFileSync(`/proc/${child}/cmdline`, 'utf8').includes(`--type=${type}`)) {
          const fields = fs.readFileSync(`/proc/${child}/stat`, 'utf8').split(') ')[1].split(' ');
          total += (Number(fields[11]) + Number(fields[12])) * msPerTick;
        }
      } catch {
        // the process ended meanwhile
      }
      walk(child);
    }
  };
  walk(browserPid);
  return total;
}

// `count` frames after a few to settle: the median animation-frame interval, and the GPU and
// page processes' CPU time per frame, in ms.
async function measureFrames(page, browserPid, count) {
  const run = (n) => page.evaluate((k) => new Promise((resolve) => {
    const t = [];
    const tick = (now) => {
      t.push(now);
      if (t.length <= k) requestAnimationFrame(tick);
      else resolve(t);
    };
    requestAnimationFrame(tick);
  }), n);
  await run(10);
  const gpu = cpuMs(browserPid, 'gpu-process'), own = cpuMs(browserPid, 'renderer');
  const stamps = await run(count);
  const gaps = stamps.slice(1).map((t, i) => t - stamps[i]).sort((a, b) => a - b);
  return {
    ms: gaps[Math.floor(gaps.length / 2)],
    gpuMs: (cpuMs(browserPid, 'gpu-process') - gpu) / count,
    pageMs: (cpuMs(browserPid, 'renderer') - own) / count,
  };
}

// A canvas sized like the game's (CSS size times the device pixel ratio, capped at 2), with the
// game's context attributes, cleared every frame.
const blankPage = `<!doctype html><html><head><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html,body{margin:0;height:100%;overflow:hidden}canvas{position:fixed;inset:0;width:100vw;height:100vh}</style>
</head><body><canvas></canvas><script>
const c = document.querySelector('canvas'), r = Math.min(devicePixelRatio, 2);
c.width = Math.round(c.clientWidth * r); c.height = Math.round(c.clientHeight * r);
const gl = c.getContext('webgl2', { alpha: false, depth: true, antialias: false });
const frame = () => {
  gl.clearColor(0.55, 0.8, 0.95, 1);
  gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
</script></body></html>`;

const store = finishedStore();
const server = await serve(siteDir);
const phone = await launchPhone();
const { page } = phone;
const pid = process.pid;  // the browser runs as our child; its processes are found below us
const rows = [];
try {
  await page.setContent(blankPage);
  const canvas = await page.evaluate(() => [document.querySelector('canvas').width, document.querySelector('canvas').height]);
  const blank = await measureFrames(page, pid, frames);
  rows.push({ page: 'blank WebGL 2 page', ...blank });

  const call = (name, ret, types, args) => page.evaluate(([n, r, t, a]) => Module.ccall(n, r, t, a), [name, ret, types, args]);
  const cmd = (line) => call('floe_command', 'string', ['string'], [line]);
  // Older builds have neither hook: they are measured as they run.
  const has = (name) => page.evaluate((n) => typeof Module[`_${n}`] === 'function', name);
  const stats = async () => ((await has('floe_render_stats'))
    ? JSON.parse(await call('floe_render_stats', 'string', [], [])) : {});
  const fix = async (scale) => {
    if (await has('floe_fix_render_scale')) await call('floe_fix_render_scale', null, ['number'], [scale]);
  };
  const waitForBase = async () => {
    for (let i = 0; i < 240 && !(await cmd('scene').catch(() => '')).includes('"S_Base"'); ++i)
      await page.waitForTimeout(250);
  };
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await waitForBase();
  for (const line of ['store clear', ...store]) await cmd(line);
  await page.reload();
  await waitForBase();
  await page.waitForTimeout(4000);  // the splash hand-over and the arrival are over

  const measure = async (label) => rows.push({ page: label, ...(await measureFrames(page, pid, frames)), ...(await stats()) });
  const shadows = '/PersistentRoot/HUD/Settings SettingsPanel.ToggleShadows';
  await fix(1);
  await measure('finished base, full scale');
  await cmd(`call ${shadows}`);
  await measure('finished base, full scale, shadows off');
  await cmd(`call ${shadows}`);
  await fix(0.6);
  await measure('finished base, scale 0.6');
  await fix(0);
  await page.waitForTimeout(8000);  // dynamic resolution settles
  await measure('finished base, dynamic resolution');
  if (phone.problems.length) console.error(phone.problems.join('\n'));

  console.log(`frame cost at 390 x 844 CSS px (canvas ${canvas[0]} x ${canvas[1]}), ${frames} frames each`);
  console.log(`${''.padEnd(40)}  frame interval      GPU process CPU    page CPU`);
  for (const r of rows) {
    const extra = r.drawCalls === undefined ? ''
      : `   scale ${r.renderScale.toFixed(2)}, ${r.drawCalls} draw calls (${r.shadowDrawCalls} shadow), ${r.triangles} triangles`;
    console.log(`${r.page.padEnd(40)} ${r.ms.toFixed(1).padStart(7)} ms ${(r.ms / blank.ms).toFixed(2).padStart(6)}x ` +
      `${r.gpuMs.toFixed(1).padStart(7)} ms ${(r.gpuMs / blank.gpuMs).toFixed(2).padStart(6)}x ${r.pageMs.toFixed(1).padStart(7)} ms${extra}`);
  }
} finally {
  await phone.browser.close();
  server.close();
}
