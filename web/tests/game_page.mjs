// A page running the web game, driven like a phone: driver commands through the page's test
// hook, fingers through the DevTools protocol.
import assert from 'node:assert/strict';

import { collectProblems } from './browser.mjs';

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
