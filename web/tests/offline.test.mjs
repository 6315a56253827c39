// Offline play and updates: after the first visit the service worker holds every file of the
// build, so a reload without any network reaches the base with the saved progress; a new build
// on the server is fetched in the background and runs at the next start, with only its own
// files; a half-deployed build (files that do not match its list) is never installed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { phoneContext } from './browser.mjs';
import { GamePage, missing, player, repo, serveGameToBrowser, siteDir } from './game_page.mjs';

const stagingDir = `${siteDir}-staging`;
const skip = missing || (fs.existsSync(stagingDir) ? '' : `no staging folder at ${stagingDir}`) || false;

// The file list the build's worker was written with.
const buildOf = (dir) => JSON.parse(/const BUILD = (\{.*?\});/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1]);

// Another build of the same game, as the next release would be: its script differs.
function makeNextBuild(work) {
  const staging = path.join(work, 'staging');
  fs.cpSync(stagingDir, staging, { recursive: true });
  fs.appendFileSync(path.join(staging, 'floe.js'), '\n// the next release\n');
  const out = path.join(work, 'next');
  execFileSync(process.execPath, [path.join(repo, 'web/tools/make-site.mjs'), '--from', staging, '--script', 'floe.js',
    '--shell', path.join(repo, 'web/shell.html'), '--manifest', path.join(repo, 'web/manifest.webmanifest'),
    '--worker', path.join(repo, 'web/service-worker.js'), '--title', 'Floe', '--out', out]);
  return out;
}

// Each group of tests is one player's browser profile, new at its first visit.
let work, nextDir, context, game;
const site = serveGameToBrowser();

before(() => {
  if (skip) return;
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'floe-offline-'));
  nextDir = makeNextBuild(work);
});

after(() => {
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// What the page runs and what its worker holds.
const pageState = (page) => page.evaluate(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  const caches_ = {};
  for (const name of await caches.keys()) {
    caches_[name] = (await (await caches.open(name)).keys()).map((r) => r.url.split('/').pop()).sort();
  }
  return {
    script: window.floe.files.script.url,
    loaded: performance.getEntriesByType('resource').map((e) => e.name.split('/').pop()),
    controlled: navigator.serviceWorker.controller !== null,
    active: registration && registration.active && registration.active.state,
    waiting: registration && registration.waiting && registration.waiting.state,
    caches: caches_,
  };
});

async function start() {
  game = await GamePage.open(context);
  await game.page.goto(site.url);
  await game.waitForBase();
  return game;
}

test('after the first visit the service worker holds every file of the build', { skip }, async () => {
  context = await site.browser.newContext(phoneContext);
  await start();
  const build = buildOf(siteDir);
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  const state = await pageState(game.page);
  assert.equal(state.active, 'activated');
  const names = Object.keys(state.caches);
  assert.equal(names.length, 1, JSON.stringify(names));
  assert.ok(names[0].endsWith(`:${build.version}`), names[0]);
  assert.deepEqual(state.caches[names[0]], build.files.map((f) => f.url).sort());
  assert.deepEqual(game.problems, []);
});

test('with no network a reload reaches the base with the saved progress', { skip }, async () => {
  await game.cmd(`call ${player} PlayerController.UpdateMoneyCount 37`);
  const saved = await game.json(`get ${player} PlayerController.moneyCount`);
  assert.ok(saved >= 37);
  await context.setOffline(true);
  site.server.down = true;
  const asked = site.server.requests;
  try {
    await game.page.reload();
    await game.waitForBase();
    assert.equal(await game.json(`get ${player} PlayerController.moneyCount`), saved);
    assert.equal(site.server.requests, asked, 'nothing reached the server');
    assert.equal((await pageState(game.page)).controlled, true);
  } finally {
    site.server.down = false;
    await context.setOffline(false);
  }
});

// The versions of the profile's service worker as DevTools sees them, from a blank page that
// is no client of the game (a game page would keep the old build in charge).
async function watchWorkers() {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  const versions = new Map();
  cdp.on('ServiceWorker.workerVersionUpdated', ({ versions: list }) => {
    for (const v of list) versions.set(v.versionId, v.status);
  });
  await cdp.send('ServiceWorker.enable');
  return {
    versions,
    async until(what, check) {
      const until = Date.now() + 90000;
      while (Date.now() < until) {
        if (check(versions)) return;
        await page.waitForTimeout(200);
      }
      assert.fail(`timed out waiting for ${what}: ${JSON.stringify([...versions])}`);
    },
    close: () => page.close(),
  };
}

// The game page asks for a new build at its start. In headless Chromium a page whose frames
// keep the main thread busy holds back the start of a new worker for about a minute, so the
// game page is closed (the player leaves) before the new worker is looked at.
async function leaveAfterUpdateCheck() {
  await game.page.waitForTimeout(500);
  await game.page.close();
}

test('a new build is fetched in the background and runs at the next start, alone', { skip }, async () => {
  context = await site.browser.newContext(phoneContext);
  await start();
  await game.page.evaluate(() => navigator.serviceWorker.ready);
  await game.cmd(`call ${player} PlayerController.UpdateMoneyCount 37`);
  const saved = await game.json(`get ${player} PlayerController.moneyCount`);
  const old = buildOf(siteDir);
  const next = buildOf(nextDir);
  assert.notEqual(next.version, old.version);
  const watch = await watchWorkers();
  await watch.until('the first build active', (v) => [...v.values()].includes('activated'));
  const first = [...watch.versions].find(([, status]) => status === 'activated')[0];

  site.server.root = nextDir;
  site.server.asked = [];
  // This start still runs the build it was served from, while it asks for the new one.
  await game.page.reload();
  await game.waitForBase();
  assert.equal((await pageState(game.page)).script, old.files.find((f) => f.url.endsWith('.js')).url);
  await leaveAfterUpdateCheck();
  await watch.until('the new build installed and in charge', (v) =>
    v.get(first) === 'redundant' && [...v].some(([id, status]) => id !== first && status === 'activated'));
  await watch.close();
  // Files whose hashed names the builds share came from the old build's copy.
  const shared = next.files.filter((f) => f.immutable && old.files.some((o) => o.url === f.url)).map((f) => f.url);
  assert.ok(shared.length >= 2, 'the wasm and the data did not change');
  assert.deepEqual(site.server.asked.filter((u) => shared.includes(u.slice(1))), [], 'shared files not downloaded again');

  // The next start runs the new build, only its files, with the progress kept.
  await start();
  const state = await pageState(game.page);
  const nextFiles = new Set(next.files.map((f) => f.url));
  const oldOnly = old.files.map((f) => f.url).filter((u) => !nextFiles.has(u));
  assert.equal(state.script, next.files.find((f) => f.url.endsWith('.js')).url);
  assert.equal(state.controlled, true);
  assert.deepEqual(state.loaded.filter((name) => oldOnly.includes(name)), [], 'no file of the old build');
  assert.deepEqual(Object.keys(state.caches).map((n) => n.split(':').pop()), [next.version]);
  assert.equal(await game.json(`get ${player} PlayerController.moneyCount`), saved);
  assert.deepEqual(game.problems, []);
});

test('a half-deployed build is not installed; the running one stays', { skip }, async () => {
  // The server has the worker of yet another build, but still the page of the current one.
  const mixed = path.join(work, 'mixed');
  fs.cpSync(nextDir, mixed, { recursive: true });
  const build = buildOf(mixed);
  build.version = 'f'.repeat(16);
  build.files.find((f) => f.url === 'index.html').sha256 = '0'.repeat(64);
  const sw = fs.readFileSync(path.join(mixed, 'sw.js'), 'utf8');
  fs.writeFileSync(path.join(mixed, 'sw.js'), sw.replace(/const BUILD = \{.*?\};/, `const BUILD = ${JSON.stringify(build)};`));
  const watch = await watchWorkers();
  await watch.until('the current build active', (v) => [...v.values()].includes('activated'));
  const current = [...watch.versions].find(([, status]) => status === 'activated')[0];
  site.server.root = mixed;
  await game.page.reload();
  await game.waitForBase();
  await leaveAfterUpdateCheck();
  await watch.until('the half-deployed build thrown away', (v) => [...v].some(([id, status]) => id !== current && status === 'redundant'));
  assert.equal(watch.versions.get(current), 'activated');
  await watch.close();

  await start();
  const state = await pageState(game.page);
  assert.equal(state.script, buildOf(nextDir).files.find((f) => f.url.endsWith('.js')).url);
  assert.deepEqual(Object.keys(state.caches).map((n) => n.split(':').pop()), [buildOf(nextDir).version]);
});
