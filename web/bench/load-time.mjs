// How fast the web game starts, in headless Chromium on a phone-sized page from a local server:
//   splash: navigation -> the game's first frame on the canvas (the splash scene)
//   base:   navigation -> the first frame of the base, where the player can play
// (the splash waits one second of real time before it loads the base; that wait is the game's).
// The reference, measured in the same run and the same way, is a blank page that makes a WebGL 2
// context and clears it in its first animation frame. Every first load is in a browser just
// started: nothing cached, no service worker yet. The same browser then starts the game again,
// now from the service worker's copy (a player's next start). Figures are medians of the rounds.
// Usage: node load-time.mjs [--site DIR] [--rounds N]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { chromiumPath, launchBrowser, phoneContext } from '../tests/browser.mjs';
import { serve } from '../tests/server.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const option = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
};
const siteDir = option('site', process.env.FLOE_WEB_SITE_DIR || path.join(repo, 'build/web/web/site'));
const rounds = Number(option('rounds', 7));
if (!fs.existsSync(path.join(siteDir, 'index.html'))) {
  console.error(`no web build at ${siteDir} (bash scripts/web-bench builds it)`);
  process.exit(2);
}
if (!chromiumPath()) {
  console.error('chromium is not installed');
  process.exit(2);
}

const blankDir = fs.mkdtempSync(path.join(os.tmpdir(), 'floe-blank-'));
fs.writeFileSync(path.join(blankDir, 'index.html'), `<!doctype html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html, body { margin: 0; height: 100%; overflow: hidden; } canvas { position: fixed; inset: 0; width: 100vw; height: 100vh; }</style>
</head><body><canvas id="canvas"></canvas><script>
  const canvas = document.getElementById('canvas');
  const ratio = Math.min(2, devicePixelRatio);
  canvas.width = Math.round(innerWidth * ratio);
  canvas.height = Math.round(innerHeight * ratio);
  const gl = canvas.getContext('webgl2', { antialias: true, alpha: false });
  requestAnimationFrame(() => {
    gl.clearColor(0.55, 0.8, 0.95, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    window.firstFrameMs = performance.now();
  });
</script></body></html>
`);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const blankReady = () => window.firstFrameMs != null;
const gameReady = () => window.floe && (window.floe.state === 'error' || window.floe.sceneFrameMs.S_Base != null);
const gameTimes = () => ({ state: window.floe.state, errors: window.floe.errors, splash: window.floe.sceneFrameMs.S_Splash, base: window.floe.sceneFrameMs.S_Base });

async function open(page, url, ready, read) {
  await page.goto(url, { waitUntil: 'commit' });
  await page.waitForFunction(ready, null, { timeout: 60000, polling: 20 });
  return page.evaluate(read);
}

function checked(times) {
  if (times.state === 'error') throw new Error(`the game failed to start: ${times.errors.join('; ')}`);
  return times;
}

const game = await serve(siteDir);
const blank = await serve(blankDir);
const results = { blank: [], splash: [], base: [], againSplash: [], againBase: [] };
try {
  const gameUrl = `http://127.0.0.1:${game.address().port}/index.html`;
  const blankUrl = `http://127.0.0.1:${blank.address().port}/index.html`;
  for (let round = 0; round < rounds; round++) {
    let browser = await launchBrowser();
    try {
      results.blank.push(await open(await (await browser.newContext(phoneContext)).newPage(), blankUrl, blankReady, () => window.firstFrameMs));
    } finally {
      await browser.close();
    }
    browser = await launchBrowser();
    try {
      const page = await (await browser.newContext(phoneContext)).newPage();
      const first = checked(await open(page, gameUrl, gameReady, gameTimes));
      results.splash.push(first.splash);
      results.base.push(first.base);
      await page.evaluate(() => navigator.serviceWorker.ready);
      const again = checked(await open(page, gameUrl, gameReady, gameTimes));
      results.againSplash.push(again.splash);
      results.againBase.push(again.base);
    } finally {
      await browser.close();
    }
  }
} finally {
  game.close();
  blank.close();
  fs.rmSync(blankDir, { recursive: true, force: true });
}

const reference = median(results.blank);
const seconds = (ms) => (ms / 1000).toFixed(2).padStart(6);
console.log(`load time: headless Chromium ${phoneContext.viewport.width}x${phoneContext.viewport.height} @${phoneContext.deviceScaleFactor}, local server, ${rounds} rounds, seconds after navigation`);
console.log('                                       median    min    max   vs blank page');
for (const [name, label] of [['blank', 'blank WebGL 2 page, first frame'], ['splash', 'first visit: splash, first frame'],
  ['base', 'first visit: base, first frame'], ['againSplash', 'next start: splash, first frame'], ['againBase', 'next start: base, first frame']]) {
  const values = results[name];
  console.log(`${label.padEnd(38)} ${seconds(median(values))} ${seconds(Math.min(...values))} ${seconds(Math.max(...values))}   ${(median(values) / reference).toFixed(2)}x`);
}
