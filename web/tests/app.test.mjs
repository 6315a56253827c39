// The game as a phone app: the manifest makes it installable, the settings panel offers
// "Install" only when the browser does, the screen stays awake while it runs in sight, durable
// storage is asked for, and a browser that refuses storage or has it full leaves the game
// playable with a clear message.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { phoneContext } from './browser.mjs';
import { GamePage, missing, player, serveGameToBrowser, settings } from './game_page.mjs';

const skip = missing || false;
const site = serveGameToBrowser();

// A new player's browser, with the game at the base.
async function startGame(prepare) {
  const context = await site.browser.newContext(phoneContext);
  if (prepare) await prepare(context);
  const game = await GamePage.open(context);
  await game.page.goto(site.url);
  await game.waitForBase();
  return game;
}

const install = `${settings}/Panel/InstallButton`;
const storageNotice = (game) => game.page.evaluate(() => {
  const notice = document.getElementById('notice');
  return { state: window.floe.storage, shown: notice.classList.contains('shown'), text: notice.textContent };
});

test('the manifest makes the game installable as a portrait app', { skip }, async () => {
  const game = await startGame();
  const found = await game.page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]').href;
    const manifest = await (await fetch(link)).json();
    const icons = [];
    for (const icon of manifest.icons) {
      const bitmap = await createImageBitmap(await (await fetch(new URL(icon.src, link))).blob());
      icons.push({ sizes: icon.sizes, purpose: icon.purpose || 'any', width: bitmap.width, height: bitmap.height });
    }
    const start = new URL(manifest.start_url, link).href;
    return { manifest, icons, startInScope: start.startsWith(new URL(manifest.scope, link).href), start };
  });
  const { manifest, icons } = found;
  assert.ok(['standalone', 'fullscreen'].includes(manifest.display), manifest.display);
  assert.equal(manifest.orientation, 'portrait');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
  assert.match(manifest.background_color, /^#[0-9a-f]{6}$/i);
  assert.ok(found.startInScope, found.start);
  for (const size of [192, 512]) {
    assert.ok(icons.some((i) => i.sizes === `${size}x${size}` && i.width === size && i.height === size), JSON.stringify(icons));
  }
  assert.ok(icons.some((i) => i.purpose.includes('maskable') && i.width >= 512), JSON.stringify(icons));
  await game.page.context().close();
});

test('the settings panel offers Install only while the browser does', { skip }, async () => {
  const game = await startGame();
  await game.tapOn(`${settings}/Gear`);
  await game.waitFor('the settings panel', () => game.active(`${settings}/Panel`), 5);
  assert.equal(await game.active(install), false, 'no offer: no entry');
  await game.tapOn(`${settings}/Panel/Card/ResumeButton`);

  // The browser offers installation (a phone's browser fires this when the app qualifies).
  await game.page.evaluate(() => {
    const offer = new Event('beforeinstallprompt', { cancelable: true });
    offer.prompt = () => { window.promptsShown = (window.promptsShown || 0) + 1; return Promise.resolve(); };
    offer.userChoice = Promise.resolve({ outcome: 'accepted', platform: 'web' });
    window.dispatchEvent(offer);
    window.offerKeptFromBrowser = offer.defaultPrevented;
  });
  assert.equal(await game.page.evaluate(() => window.offerKeptFromBrowser), true);
  await game.tapOn(`${settings}/Gear`);
  await game.waitFor('the Install entry', () => game.active(install), 5);
  assert.equal(await game.json(`get ${install}/Label Text.text`), 'Install');
  await game.tapOn(install);
  await game.waitFor('the prompt', () => game.page.evaluate(() => window.promptsShown === 1), 5);
  assert.equal(await game.page.evaluate(() => window.floe.installOutcome), 'accepted');
  assert.equal(await game.active(install), false, 'the offer is used up');
  assert.deepEqual(game.problems, []);
  await game.page.context().close();
});

test('the screen stays awake while the game is in sight; durable storage is asked at the first touch', { skip }, async () => {
  const game = await startGame();
  const lock = () => game.page.evaluate(() => {
    const l = Module.floeWakeLock;
    return l && l.held ? (l.held.released ? 'released' : 'held') : 'none';
  });
  await game.waitFor('the wake lock', async () => (await lock()) === 'held', 5);
  const setHidden = (hidden) => game.page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  await game.waitFor('the lock let go', async () => (await lock()) === 'none', 5);
  await setHidden(false);
  await game.waitFor('the lock taken again', async () => (await lock()) === 'held', 5);

  assert.equal(await game.page.evaluate(() => window.floe.storagePersisted), null, 'not asked before a touch');
  await game.tap([195, 400]);
  // Headless Chromium answers no; a phone may say yes. Either way the answer is kept.
  await game.waitFor('the durable-storage answer', () => game.page.evaluate(() => window.floe.storagePersisted !== null), 5);
  assert.deepEqual(game.problems, []);
  await game.page.context().close();
});

test('with storage refused the game plays on in memory and says so', { skip }, async () => {
  const game = await startGame((context) => context.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });
  }));
  const notice = await storageNotice(game);
  assert.equal(notice.state, 'unavailable');
  assert.equal(notice.shown, true);
  assert.match(notice.text, /Saving is off/);
  assert.ok(game.problems.some((p) => /localStorage is unavailable/.test(p)), game.problems.join('\n'));
  assert.equal(await game.page.evaluate(() => window.floe.state), 'running', 'no failure screen');
  // The wallet works; the change lives in memory.
  const before = await game.json(`get ${player} PlayerController.moneyCount`);
  await game.cmd(`call ${player} PlayerController.UpdateMoneyCount 5`);
  assert.equal(await game.json(`get ${player} PlayerController.moneyCount`), before + 5);
  assert.ok((await game.json('store dump')).some((e) => e.key === 'moneyCount' && e.value === before + 5));
  await game.page.context().close();
});

test('with storage full the saved game is read, changes wait in memory and are saved once there is room', { skip }, async () => {
  const context = await site.browser.newContext(phoneContext);
  let game = await GamePage.open(context);
  await game.page.goto(site.url);
  await game.waitForBase();
  await game.cmd(`call ${player} PlayerController.UpdateMoneyCount 40`);
  const saved = await game.json(`get ${player} PlayerController.moneyCount`);
  // Fill the origin's storage to the last character (the last ones as one-character keys).
  await game.page.evaluate(() => {
    let i = 0;
    for (let size = 1 << 20; size >= 1; size >>= 1) {
      const chunk = 'x'.repeat(size);
      for (;;) {
        try {
          localStorage.setItem(`junk${i++}`, chunk);
        } catch {
          break;
        }
      }
    }
    for (let c = 0x4e00; ; c++) {
      try {
        localStorage.setItem(String.fromCharCode(c), '');
      } catch {
        break;
      }
    }
  });
  await game.page.reload();
  await game.waitForBase();
  assert.equal(await game.json(`get ${player} PlayerController.moneyCount`), saved, 'the saved wallet is read');
  let notice = await storageNotice(game);
  assert.equal(notice.state, 'full');
  assert.match(notice.text, /Storage is full/);
  assert.ok(game.problems.some((p) => /localStorage is full/.test(p)), game.problems.join('\n'));

  // A longer number than the saved one: it cannot fit until there is room.
  const more = 10 ** String(saved).length;
  await game.cmd(`call ${player} PlayerController.UpdateMoneyCount ${more}`);
  assert.equal(await game.json(`get ${player} PlayerController.moneyCount`), saved + more);
  const stored = () => game.page.evaluate(() => localStorage.getItem('floe:moneyCount'));
  await game.page.waitForTimeout(1500);  // a retry or two
  assert.equal(await stored(), `i:${saved}`, 'not saved while full');
  // Room again: the waiting change reaches storage by itself.
  await game.page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (!key.startsWith('floe:')) localStorage.removeItem(key);
  });
  await game.waitFor('the change saved', async () => (await stored()) === `i:${saved + more}`, 10);
  notice = await storageNotice(game);
  assert.equal(notice.state, 'ok');
  assert.match(notice.text, /Saving works again/);
  await game.page.reload();
  await game.waitForBase();
  assert.equal(await game.json(`get ${player} PlayerController.moneyCount`), saved + more);
  await context.close();
});
