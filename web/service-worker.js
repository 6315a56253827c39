// The offline copy of one build of the game.
//
// At install every file of the build is fetched, checked against the content hash the build
// wrote below, and kept in a cache named after the build; a file that does not match (the
// server already holds a newer build, or a proxy changed it) fails the install, so a cache never
// holds two builds. Pages are then served from that cache only, the network being asked just
// for what the build does not list. A newer build installs beside the running one and waits; it
// takes over at the next start, once no page of the old build is open, and then drops the old
// cache. The running game never switches files under a page.
'use strict';

const BUILD = /*@BUILD@*/ null;  // { version, files: [{ url, sha256, immutable }] }, by make-site
const PREFIX = `floe:${new URL('./', self.location).pathname}:`;  // one game per folder
const CACHE = PREFIX + BUILD.version;
const INDEX = new URL('index.html', self.location).href;

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

const matches = async (response, file) =>
  hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer())) === file.sha256;

// The file as this build lists it. A hashed name never changes content, so a copy kept for an
// earlier build will do and an update downloads only what changed; the rest is revalidated.
async function fetchChecked(file) {
  const url = new URL(file.url, self.location).href;
  if (file.immutable) {
    const copy = await caches.match(url);
    if (copy && (await matches(copy, file))) return copy;
  }
  const response = await fetch(new Request(url, { cache: file.immutable ? 'default' : 'no-cache' }));
  if (!response.ok) throw new Error(`${file.url}: HTTP ${response.status}`);
  if (!(await matches(response, file))) throw new Error(`${file.url} is not the file of build ${BUILD.version}`);
  return response;
}

async function precache() {
  const cache = await caches.open(CACHE);
  try {
    await Promise.all(BUILD.files.map(async (file) => cache.put(new URL(file.url, self.location).href, await fetchChecked(file))));
  } catch (error) {
    await caches.delete(CACHE);  // a half-filled cache must never serve
    throw error;
  }
}

async function dropOtherBuilds() {
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
  }
}

function isPageRequest(request, url) {
  const scope = new URL('./', self.location);
  return request.mode === 'navigate' && (url.pathname === scope.pathname || url.href.split(/[?#]/)[0] === INDEX);
}

async function answer(request, url) {
  const cache = await caches.open(CACHE);
  const hit = await cache.match(isPageRequest(request, url) ? INDEX : request, { ignoreSearch: true });
  return hit || fetch(request);
}

self.addEventListener('install', (event) => event.waitUntil(precache()));
self.addEventListener('activate', (event) => event.waitUntil(dropOtherBuilds()));
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith(answer(request, url));
});
self.addEventListener('message', (event) => {
  if (event.data === 'version') event.source.postMessage({ version: BUILD.version });
});
