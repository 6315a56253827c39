// A page running the web game, driven like a phone: driver commands through the page's test
// hook, fingers through the DevTools protocol; and the site and browser around a test file.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromiumPath, collectProblems, launchBrowser } from './browser.mjs';
import { serve } from './server.mjs';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.FLOE_WEB_SITE_DIR || path.join(repo, 'build/web/web/site');
// Why the game's browser tests cannot run here ('' when they can): pass it as their skip.
export const missing = !fs.existsSync(path.join(siteDir, 'sw.js'))
  ? `no web build of the game at ${siteDir} (cmake --preset web && cmake --build build/web --target floe_site)`
  : !chromiumPath() ? 'chromium is not installed' : '';

// Serves the site and runs one Chromium for the tests of a file: { server, browser, url } are
// filled before the first test; a hook of the file's own awaits `ready` first.
export function serveGameToBrowser() {
  let started;
  const env = { server: null, browser: null, url: '', ready: new Promise((resolve) => (started = resolve)) };
  before(async () => {
    if (missing) return started();
    env.server = await serve(siteDir);
    env.url = `http://127.0.0.1:${env.server.address().port}/index.html`;
    env.browser = await launchBrowser();
    started();
  });
  after(async () => {
    await env.browser?.close();
    env.server?.close();
  });
  return env;
}

export const player = '/PersistentRoot/Player';
export const settings = '/PersistentRoot/HUD/Settings';

export class GamePage {
  // A new page of the context (not yet navigated).
  static async open(context) {
    const page = await context.newPage();
    return new GamePage(page, await context.newCDPSession(page), collectProblems(page));
  }

  constructor(page, cdp, problems) {
    this.page = page;
    this.cdp = cdp;
    this.problems = problems;
  }

  // One driver command, answered as the headless driver would.
  cmd(line) {
    return this.page.evaluate((l) => Module.ccall('floe_command', 'string', ['string'], [l]), line);
  }

  async json(line) {
    return JSON.parse(await this.cmd(line));
  }

  async waitFor(what, check, seconds = 30) {
    const until = Date.now() + seconds * 1000;
    let last;
    while (Date.now() < until) {
      try {
        last = await check();
        if (last) return last;
      } catch (e) {
        last = e.message;
      }
      await this.page.waitForTimeout(250);
    }
    assert.fail(`timed out waiting for ${what} (last: ${last})`);
  }

  async waitForBase() {
    await this.waitFor('the base scene', async () => (await this.cmd('scene')).includes('"S_Base"'));
    await this.page.waitForTimeout(500);
  }

  async touches(type, points) {
    await this.cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map(([x, y, id]) => ({ x, y, id, radiusX: 5, radiusY: 5, force: 1 })),
    });
  }

  // A UI element's centre in CSS pixels (the driver answers in framebuffer pixels).
  async centreOf(path) {
    const [x0, y0, x1, y1] = await this.json(`rect ${path}`);
    const scale = await this.page.evaluate(() => {
      const c = document.querySelector('canvas');
      return c.width / c.clientWidth;
    });
    return [(x0 + x1) / 2 / scale, (y0 + y1) / 2 / scale];
  }

  async tap([x, y]) {
    await this.touches('touchStart', [[x, y, 9]]);
    await this.page.waitForTimeout(80);
    await this.touches('touchEnd', []);
    await this.page.waitForTimeout(200);
  }

  async tapOn(path) {
    await this.tap(await this.centreOf(path));
  }

  active(path) {
    return this.json(`get ${path} GameObject.activeInHierarchy`);
  }
}
