// The game itself in a phone's browser: it boots to the base, draws it, moves the player under a
// thumb on the joystick, carves with a second finger held in a level, keeps progress across a
// reload, survives a WebGL context loss, and logs no errors. Needs the web build of the game
// (cmake --preset web && cmake --build build/web --target floe_site) and Debian's chromium.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';

import { decodePng } from '../tools/png.mjs';
import { phoneContext } from './browser.mjs';
import { GamePage, missing, player, serveGameToBrowser, settings } from './game_page.mjs';

const site = serveGameToBrowser();
let game;
const cmd = (line) => game.cmd(line);
const json = (line) => game.json(line);
const waitFor = (what, check, seconds) => game.waitFor(what, check, seconds);
const waitForBase = () => game.waitForBase();
const touches = (type, points) => game.touches(type, points);

// Spread of the screenshot's pixel values: a drawn frame has many colours, a blank one none.
async function drawnColours() {
  const img = decodePng(await game.page.screenshot());
  const seen = new Set();
  for (let y = 0; y < img.height; y += 37)
    for (let x = 0; x < img.width; x += 29) {
      const i = (y * img.width + x) * 4;
      seen.add((img.pixels[i] >> 4) * 256 + (img.pixels[i + 1] >> 4) * 16 + (img.pixels[i + 2] >> 4));
    }
  return { count: seen.size, img };
}

before(async () => {
  if (missing) return;
  await site.ready;
  game = await GamePage.open(await site.browser.newContext(phoneContext));
  await game.page.goto(site.url);
});

test('boots through the splash to the base and draws it', { skip: missing || false }, async () => {
  await waitForBase();
  const { count, img } = await drawnColours();
  assert.ok(count > 12, `the base should be drawn with many colours, saw ${count}`);
  // The sea fills the bottom edge of the screen: blue dominates there.
  const i = ((img.height - 20) * img.width + 20) * 4;
  const [r, g, b] = [img.pixels[i], img.pixels[i + 1], img.pixels[i + 2]];
  assert.ok(b > r + 40, `expected the sea at the bottom left, got ${r},${g},${b}`);
  const [panel] = await json('find InGamePanel');
  const label = await json(`get ${panel} InGamePanel.currentLevelTxt`);
  assert.equal(await json(`get ${label} Text.text`), '1');
});

test('the first touch unlocks audio; the settings toggles work by touch', { skip: missing || false }, async () => {
  await waitForBase();
  await game.tapOn(`${settings}/Gear`);
  assert.equal(await game.page.evaluate(() => Module.floeAudioState()), 'running');
  await waitFor('the settings panel', async () => json(`get ${settings}/Panel GameObject.activeInHierarchy`), 5);
  await game.tapOn(`${settings}/Panel/Card/SoundButton`);
  const label = await json(`get ${settings}/Panel/Card/SoundButton/Label Text.text`);
  assert.match(label, /Off/);
  const store = await json('store dump');
  assert.ok(store.some((e) => e.key === 'settingSound' && e.value === 0), JSON.stringify(store));
  await game.tapOn(`${settings}/Panel/Card/SoundButton`);
  await game.tapOn(`${settings}/Panel/Card/ResumeButton`);
  await waitFor('the panel closed', async () => !(await json(`get ${settings}/Panel GameObject.activeInHierarchy`)), 5);
});

test('a thumb on the joystick moves the player', { skip: missing || false }, async () => {
  await waitForBase();
  const before = await json(`get ${player} Transform.position`);
  await touches('touchStart', [[195, 700, 1]]);
  for (let k = 1; k <= 5; k++) {
    await touches('touchMove', [[195, 700 - 12 * k, 1]]);
    await game.page.waitForTimeout(40);
  }
  await game.page.waitForTimeout(1500);
  const held = await json(`get ${player} Transform.position`);
  await touches('touchEnd', []);
  const moved = Math.hypot(held[0] - before[0], held[2] - before[2]);
  assert.ok(moved > 1, `the player should move under the thumb, moved ${moved.toFixed(2)}`);
  assert.ok(held[2] > before[2], 'pushing the thumb up moves the player away from the camera');
});

test('progress survives a reload', { skip: missing || false }, async () => {
  await waitForBase();
  // Walk up-left into the trail of coins that starts at the first marker, until the wallet
  // holds some.
  assert.equal(await cmd(`goto ${player} -2.6 0 -5`), 'ok');
  await touches('touchStart', [[195, 700, 2]]);
  await touches('touchMove', [[156, 654, 2]]);
  const money = await waitFor('coins in the wallet', async () => {
    const m = await json(`get ${player} PlayerController.moneyCount`);
    return m > 0 ? m : 0;
  }, 20);
  await touches('touchEnd', []);
  await game.page.waitForTimeout(700);  // let the flight and the one-time flags settle
  const saved = await json(`get ${player} PlayerController.moneyCount`);
  assert.ok(saved >= money);
  await game.page.reload();
  await waitForBase();
  assert.equal(await json(`get ${player} PlayerController.moneyCount`), saved);
});

test('a second finger held carves the island in a level', { skip: missing || false }, async () => {
  await waitForBase();
  assert.equal(await cmd('load Level_0'), 'ok');
  await waitFor('the player ashore in the level', async () => json(`get ${player} GameObject.activeSelf`), 20);
  const islands = await json('find SnowLand');
  assert.ok(islands.length > 0, 'the level has islands');
  // Put the boat so that its cutter sits over the island's centre.
  const island = await json(`get ${islands[0]} Transform.position`);
  const [cutter] = await json('find VoxelModifierShipPart');
  const target = await json(`get ${cutter} VoxelModifierShipPart.targetPoint`);
  const cut = await json(`get ${target} Transform.position`);
  const me = await json(`get ${player} Transform.position`);
  const offset = [cut[0] - me[0], cut[2] - me[2]];
  // Thumb on the joystick, pushed a little; a second finger held elsewhere carves.
  await touches('touchStart', [[195, 700, 3]]);
  await touches('touchMove', [[195, 690, 3]]);
  await touches('touchStart', [[195, 700, 3], [300, 300, 4]]);
  // Sweep the cutter across the island while both fingers stay down.
  let step = 0;
  const carved = await waitFor('snow carved away', async () => {
    const x = island[0] - 6 + (step++ % 12);
    await cmd(`goto ${player} ${x - offset[0]} ${me[1]} ${island[2] - offset[1]}`);
    const p = await json(`get ${islands[0]} SnowLand.meshDestroyPercent`);
    return p > 0.5 ? p : 0;
  }, 20);
  await touches('touchEnd', []);
  assert.ok(carved > 0.5);
});

test('survives a WebGL context loss and logs no errors', { skip: missing || false }, async () => {
  await game.page.evaluate(() => {
    const gl = document.querySelector('canvas').getContext('webgl2');
    const ext = gl.getExtension('WEBGL_lose_context');
    ext.loseContext();
    setTimeout(() => ext.restoreContext(), 600);
  });
  await game.page.waitForTimeout(3000);
  const { count } = await drawnColours();
  assert.ok(count > 12, `the frame should be drawn again after the context came back, saw ${count} colours`);
  const errors = game.problems.filter((p) => !/favicon/.test(p));
  assert.deepEqual(errors, []);
});
