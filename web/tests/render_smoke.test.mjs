// Loads the renderer demo page in a phone viewport and checks what it draws, touch delivery and
// surviving a WebGL context loss. Needs the web build (cmake --preset web) and Debian's chromium.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { decodePng } from '../tools/png.mjs';
import { chromiumPath, launchPhone } from './browser.mjs';
import { serve } from './server.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const pageDir = process.env.FLOE_WEB_DEMO_DIR || path.join(repo, 'build/web/web/render-demo');
const missing = !fs.existsSync(path.join(pageDir, 'index.html'))
  ? `no web build at ${pageDir} (cmake --preset web && cmake --build build/web --target floe_render_demo_site)`
  : !chromiumPath() ? 'chromium is not installed' : '';

let server, phone, url;

before(async () => {
  if (missing) return;
  server = await serve(pageDir);
  url = `http://127.0.0.1:${server.address().port}/index.html`;
  phone = await launchPhone();
});

after(async () => {
  await phone?.browser.close();
  server?.close();
});

const frames = () => phone.page.evaluate(() => Module._floe_demo_frames());

async function shot() {
  return decodePng(await phone.page.screenshot());
}

// The snow particles orbit the red box and one of them can sit right over the sampled patch, so
// pixel checks hold the scene's clock at a moment when none covers it, and wait for the loading
// screen to have faded out.
const heldSeconds = 0;
async function holdStill() {
  const { page } = phone;
  await page.evaluate((t) => Module._floe_demo_hold_time(t), heldSeconds);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('loading')).opacity === '0', null, { timeout: 10000 });
  const drawn = await frames();
  await page.waitForFunction((n) => Module._floe_demo_frames() >= n + 3, drawn, { timeout: 10000 });
}

function isRed([r, g, b]) {
  return r > 120 && r > g + 60 && r > b + 60;
}

// Most of a 9 x 9 patch around the point is red (snow particles drift across the box).
function mostlyRed(image, cssPoint) {
  let red = 0;
  for (let dy = -4; dy <= 4; dy++)
    for (let dx = -4; dx <= 4; dx++)
      if (isRed(image.pixel(Math.round(cssPoint[0] * 3) + dx * 2, Math.round(cssPoint[1] * 3) + dy * 2))) red++;
  return red > 40;
}

test('the page loads with progress, then draws sky, box and HUD', { skip: missing || false }, async () => {
  const { page, problems } = phone;
  await page.goto(url);
  await page.waitForFunction(() => window.floe && window.floe.state !== 'loading', null, { timeout: 60000 });
  assert.equal(await page.evaluate(() => window.floe.state), 'running', (await page.evaluate(() => window.floe.errors)).join('\n'));
  assert.equal(await page.evaluate(() => window.floe.progress), 1);
  await page.waitForFunction(() => Module._floe_demo_frames() >= 3, null, { timeout: 30000 });
  await holdStill();

  // Backing store: CSS size times devicePixelRatio, capped at 2.
  const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  assert.deepEqual(size, [780, 1688]);
  assert.ok(await page.evaluate(() => Module._floe_demo_draw_calls()) < 150);

  const image = await shot();
  assert.equal(image.width, 390 * 3);
  const sky = image.pixel(6, 6);
  assert.ok(Math.abs(sky[0] - 140) < 12 && Math.abs(sky[1] - 204) < 12 && Math.abs(sky[2] - 242) < 12, `sky ${sky}`);
  const box = await page.evaluate(() => [Module._floe_demo_red_box_css(0), Module._floe_demo_red_box_css(1)]);
  assert.ok(mostlyRed(image, box), `box at ${box}`);
  // The title is white text somewhere in the top band.
  let white = 0;
  for (let y = Math.round(844 * 0.05 * 3); y < Math.round(844 * 0.11 * 3); y += 2)
    for (let x = 300; x < 870; x += 2) if (image.pixel(x, y).slice(0, 3).every((c) => c > 235)) white++;
  assert.ok(white > 200, `title pixels ${white}`);
  assert.deepEqual(problems, []);
});

test('the page behaves as a phone web app', { skip: missing || false }, async () => {
  const { page } = phone;
  const setup = await page.evaluate(async () => {
    const viewport = document.querySelector('meta[name=viewport]').content;
    const canvas = getComputedStyle(Module.canvas);
    const body = getComputedStyle(document.body);
    const manifestUrl = document.querySelector('link[rel=manifest]').href;
    const manifest = await (await fetch(manifestUrl)).json();
    const icons = [];
    for (const icon of manifest.icons) {
      const response = await fetch(new URL(icon.src, manifestUrl));
      const bitmap = await createImageBitmap(await response.blob());
      icons.push({ sizes: icon.sizes, type: response.headers.get('Content-Type'), width: bitmap.width });
    }
    return { viewport, touchAction: canvas.touchAction, overscroll: body.overscrollBehaviorY, display: manifest.display,
             orientation: manifest.orientation, icons, scrollable: document.scrollingElement.scrollHeight > innerHeight };
  });
  assert.match(setup.viewport, /viewport-fit=cover/);
  assert.match(setup.viewport, /user-scalable=no/);
  assert.equal(setup.touchAction, 'none');
  assert.equal(setup.overscroll, 'none');
  assert.equal(setup.scrollable, false);
  assert.equal(setup.orientation, 'portrait');
  assert.ok(setup.icons.some((i) => i.sizes === '192x192' && i.width === 192 && i.type === 'image/png'), JSON.stringify(setup.icons));
  assert.ok(setup.icons.some((i) => i.sizes === '512x512' && i.width === 512), JSON.stringify(setup.icons));
});

test('fingers reach the game with their own ids', { skip: missing || false }, async () => {
  const { page, context } = phone;
  const before = await page.evaluate(() => Module._floe_demo_pointer_events());
  await page.touchscreen.tap(195, 600);
  const session = await context.newCDPSession(page);
  const finger = (id, x, y) => ({ x, y, id, radiusX: 5, radiusY: 5, force: 1 });
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [finger(1, 100, 700)] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [finger(1, 100, 700), finger(2, 300, 500)] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [finger(1, 120, 690), finger(2, 300, 480)] });
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForFunction((n) => Module._floe_demo_pointer_events() >= n, before + 8, { timeout: 5000 });
  assert.deepEqual(phone.problems, []);
});

test('a hidden page pauses and a shown one resumes without a time jump', { skip: missing || false }, async () => {
  const { page } = phone;
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await page.waitForFunction(() => Module._floe_demo_paused() === 1, null, { timeout: 5000 });
  assert.equal(await page.evaluate(() => Module._floe_demo_last_delta()), 0);
  await page.waitForTimeout(600);  // longer than the frame-time cap
  await setHidden(false);
  await page.waitForFunction(() => Module._floe_demo_paused() === 0, null, { timeout: 5000 });
  const delta = await page.evaluate(() => Module._floe_demo_last_delta());
  assert.ok(delta <= 0.1 + 1e-9, `delta after resume ${delta}`);
});

test('a lost WebGL context comes back drawn', { skip: missing || false }, async () => {
  const { page } = phone;
  await page.evaluate(() => {
    window.floeLoseContext = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.floeLoseContext.loseContext();
  });
  await page.waitForTimeout(300);
  await page.evaluate(() => window.floeLoseContext.restoreContext());
  await page.waitForFunction(() => Module._floe_demo_restores() >= 1, null, { timeout: 10000 });
  await holdStill();
  const image = await shot();
  const box = await page.evaluate(() => [Module._floe_demo_red_box_css(0), Module._floe_demo_red_box_css(1)]);
  assert.ok(mostlyRed(image, box), `box after restore at ${box}`);
  assert.deepEqual(phone.problems, []);
});
