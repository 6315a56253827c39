// Launches Debian's Chromium (never a downloaded browser) with a phone-like context.
import { execSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function chromiumPath() {
  if (process.env.FLOE_CHROMIUM) return process.env.FLOE_CHROMIUM;
  try {
    return execSync('command -v chromium', { shell: '/bin/sh' }).toString().trim();
  } catch {
    return '';
  }
}

// A phone held upright: touch, 390 x 844 CSS pixels at three device pixels each.
export const phoneContext = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true };

export function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
}

// Console errors and uncaught page errors of a page, as they come.
export function collectProblems(page) {
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page: ${error.message}`));
  return problems;
}

export async function launchPhone({ width = 390, height = 844 } = {}) {
  const browser = await launchBrowser();
  const context = await browser.newContext({ ...phoneContext, viewport: { width, height } });
  const page = await context.newPage();
  return { browser, context, page, problems: collectProblems(page) };
}
