// The HUD on phone screens in the browser: out of a notch's safe-area insets (measured by the
// page), touch targets a thumb can hit, labels legible and whole on screen, in portrait and in
// landscape. Needs the web build of the game and Debian's chromium.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromiumPath, launchPhone } from './browser.mjs';
import { serve } from './server.mjs';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const siteDir = process.env.FLOE_WEB_SITE_DIR || path.join(repo, 'build/web/web/site');
const missing = !fs.existsSync(path.join(siteDir, 'index.html'))
  ? `no web build of the game at ${siteDir}`
  : !chromiumPath() ? 'chromium is not installed' : '';

const HUD = '/PersistentRoot/HUD';
let server, url;
const phones = [];

before(async () => {
  if (missing) return;
  server = await serve(siteDir);
  url = `http://127.0.0.1:${server.address().port}/index.html`;
});

after(async () => {
  for (const phone of phones) await phone.browser.close();
  server?.close();
});

// A phone showing the base; `insets` (CSS px) stand in for a notch through the page's own
// measure of env(safe-area-inset-*), which headless Chromium leaves at 0.
async function openPhone(width, height, insets) {
  const phone = await launchPhone({ width, height });
  phones.push(phone);
  const { page } = phone;
  if (insets) {
    await page.addInitScript((css) => {
      document.addEventListener('DOMContentLoaded', () => {
        const style = document.createElement('style');
        style.textContent = `#safe-area { padding: ${css} !important; }`;
        document.head.appendChild(style);
      });
    }, insets.map((v) => `${v}px`).join(' '));
  }
  await page.goto(url);
  phone.cmd = (line) => page.evaluate((l) => Module.ccall('floe_command', 'string', ['string'], [l]), line);
  phone.json = async (line) => JSON.parse(await phone.cmd(line));
  const until = Date.now() + 30000;
  while (!(await phone.cmd('scene').catch(() => '')).includes('"S_Base"')) {
    assert.ok(Date.now() < until, 'the base scene should load');
    await page.waitForTimeout(250);
  }
  await page.waitForTimeout(800);
  return phone;
}

// Framebuffer pixels per CSS px, and the canvas size in framebuffer pixels.
async function screenOf(phone) {
  return phone.page.evaluate(() => {
    const c = document.querySelector('canvas');
    return { scale: c.width / c.clientWidth, width: c.width, height: c.height };
  });
}

const fmt = (r) => r.map((v) => v.toFixed(0)).join(', ');

// Every label on screen is whole inside `area` (framebuffer px) and at least 12 CSS px tall.
async function expectLabelsFit(phone, area, moment) {
  const { scale } = await screenOf(phone);
  const labels = await phone.json('labels');
  assert.ok(labels.length > 0, `${moment}: some label is on screen`);
  for (const l of labels) {
    const [x0, y0, x1, y1] = l.rect;
    const board = l.world && !(await phone.json(`get ${l.path} Text.billboard`));
    if (!board)
      assert.ok(x0 >= area[0] - 0.5 && y0 >= area[1] - 0.5 && x1 <= area[2] + 0.5 && y1 <= area[3] + 0.5,
        `${moment}: "${l.text}" at [${fmt(l.rect)}] leaves [${fmt(area)}]`);
    assert.ok(l.lineHeight / scale >= 12 - 0.05,
      `${moment}: "${l.text}" is ${(l.lineHeight / scale).toFixed(1)} CSS px tall`);
  }
}

test('on a notched phone no HUD rectangle lies in the insets and labels stay on screen', { skip: missing || false }, async () => {
  const phone = await openPhone(390, 844, [47, 0, 34, 0]);
  const { scale, width, height } = await screenOf(phone);
  const top = 47 * scale, bottom = height - 34 * scale;
  const elements = (await phone.json('find UIRect')).filter((p) => p.startsWith(HUD));
  assert.ok(elements.length > 10, 'the HUD is up');
  const fullScreen = async (p) => {
    for (let at = p; at.startsWith(HUD + '/'); at = at.slice(0, at.lastIndexOf('/')))
      if (await phone.json(`get ${at} UIRect.ignoreSafeArea`)) return true;
    return false;
  };
  for (const p of elements) {
    if (await fullScreen(p)) continue;  // the fade covers the whole screen on purpose
    const r = await phone.json(`rect ${p}`);
    assert.ok(r[1] >= top - 0.5 && r[3] <= bottom + 0.5, `${p} at [${fmt(r)}] reaches into the insets`);
  }
  const area = [0, top, width, bottom];
  await expectLabelsFit(phone, area, 'arrival');
  // Walk away from the first hint so that it drifts to the screen's edges.
  const start = await phone.json('get /PersistentRoot/Player Transform.position');
  for (const [dx, dz] of [[-14, 10], [14, 10], [0, 24]]) {
    await phone.cmd(`goto /PersistentRoot/Player ${start[0] + dx} ${start[1]} ${start[2] + dz}`);
    await phone.page.waitForTimeout(1500);
    await expectLabelsFit(phone, area, `player moved by ${dx}, ${dz}`);
  }
  assert.equal(await phone.cmd('load Level_0'), 'ok');
  await phone.page.waitForTimeout(4000);
  await expectLabelsFit(phone, area, 'the first level');
});

test('at 360x640 every touch target is 44 CSS px and no text is under 12 CSS px, also in landscape', { skip: missing || false }, async () => {
  const phone = await openPhone(360, 640);
  await phone.cmd(`set ${HUD}/InGamePanel/UpgradePanel GameObject.activeSelf true`);
  for (const [width, height] of [[360, 640], [640, 360]]) {
    await phone.page.setViewportSize({ width, height });
    await phone.page.waitForTimeout(600);
    const screen = await screenOf(phone);
    assert.equal(Math.round(screen.width / screen.scale), width);
    for (const settingsOpen of [false, true]) {
      await phone.cmd(`call ${HUD}/Settings SettingsPanel.${settingsOpen ? 'OpenPanel' : 'ClosePanel'}`);
      await phone.page.waitForTimeout(300);
      const buttons = await phone.json('find Button');
      assert.ok(buttons.length >= (settingsOpen ? 7 : 4), `buttons on screen: ${buttons.join(', ')}`);
      for (const b of buttons) {
        const [x0, y0, x1, y1] = await phone.json(`rect ${b}`);
        const side = Math.min(x1 - x0, y1 - y0) / screen.scale;
        assert.ok(side >= 44 - 0.05, `${width}x${height}: ${b} is ${side.toFixed(1)} CSS px`);
      }
      await expectLabelsFit(phone, [0, 0, screen.width, screen.height], `${width}x${height}`);
    }
  }
  await phone.cmd(`call ${HUD}/Settings SettingsPanel.ClosePanel`);
});
