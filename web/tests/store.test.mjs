// The browser's store keeps a batch of changes whole across a reload: a page closed after it
// wrote a batch's journal, with only some of the batch's items written, finishes the batch the
// next time it opens. Needs the web build of the game and Debian's chromium.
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

let server, phone;

const cmd = (line) => phone.page.evaluate((l) => Module.ccall('floe_command', 'string', ['string'], [l]), line);

async function waitForGame() {
  const until = Date.now() + 30000;
  while (Date.now() < until) {
    try {
      if ((await cmd('scene')).includes('"S_Base"')) return;
    } catch {
      // the module is still loading
    }
    await phone.page.waitForTimeout(250);
  }
  assert.fail('the game did not reach the base');
}

before(async () => {
  if (missing) return;
  server = await serve(siteDir);
  phone = await launchPhone();
  await phone.page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await waitForGame();
});

after(async () => {
  await phone?.browser.close();
  server?.close();
});

test('a batch cut short by a closed page is finished at the next start', { skip: missing || false }, async () => {
  await phone.page.evaluate(() => {
    // The journal of a payment, and only its first item written before the page went away.
    const batch = [['floe:moneyCount', 'i:7'], ['floe:ExchangeAreaconstructionHaveItems', 'i:33']];
    localStorage.setItem('floe.batch', JSON.stringify(batch));
    localStorage.setItem('floe:moneyCount', 'i:7');
    localStorage.removeItem('floe:ExchangeAreaconstructionHaveItems');
  });
  await phone.page.reload();
  await waitForGame();
  const store = JSON.parse(await cmd('store dump'));
  const value = (key) => store.find((e) => e.key === key)?.value;
  assert.equal(value('ExchangeAreaconstructionHaveItems'), 33, JSON.stringify(store));
  assert.equal(await phone.page.evaluate(() => localStorage.getItem('floe.batch')), null);
  assert.equal(await phone.page.evaluate(() => localStorage.getItem('floe:ExchangeAreaconstructionHaveItems')), 'i:33');
  assert.deepEqual(phone.problems.filter((p) => !/favicon/.test(p)), []);
});
