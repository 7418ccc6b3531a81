// The page's service worker (built as sw.js by tools/web/offline_worker.py,
// which writes the build in below): it keeps one build of the page, every
// file the game needs, in a cache named after the build, and serves the page
// from there, so after one visit the game starts and plays with no network.
// A build that differs comes as another sw.js: the browser installs it
// beside this one, it fetches and checks its own files, and it takes over
// once no page of the old build is open, or at once when an open page that
// the player has not touched yet asks for it (offline.js); taking over
// deletes the caches of the builds before. The player's files (scores,
// settings, the last replay) live in IndexedDB (storage.js), which no build
// touches.
'use strict';

// {version, id, files: {name: its Subresource Integrity hash}}
const build = /* the build */ null;

// Several copies of the page may share an address (under other folders):
// each keeps and deletes only the caches of its own scope.
const scope = self.registration.scope;
const cachePrefix = `velsora ${scope} `;
const cacheName = cachePrefix + build.id;

// Every file fetched past the browser's own cache (asked again, so a file of
// the build before is never taken for this one's), checked against its
// hash: a server that has moved on to yet another build fails the install,
// and the page stays with the build it has.
async function keepBuild() {
  const cache = await caches.open(cacheName);
  try {
    await Promise.all(Object.entries(build.files).map(async ([name, integrity]) => {
      const response = await fetch(new Request(name, {cache: 'no-cache', integrity}));
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      await cache.put(name, response);
    }));
  } catch (error) {
    await caches.delete(cacheName);
    throw error;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepBuild());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
                           .map((name) => caches.delete(name)));
  })());
});

// An open page that the player has not touched yet takes the new build at
// once (it reloads when this worker has taken over).
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

// The build's files from the cache; anything else (replays, the scoreboard,
// another site) goes to the network as if there were no worker. A file
// missing from the cache (the browser may clear it) is fetched. A HEAD of
// the page's own address (the page asks whether a scoreboard serves it) is
// answered with the kept page's headers, so it needs no network either.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const head = request.method === 'HEAD';
  if ((request.method !== 'GET' && !head) || !request.url.startsWith(scope)) return;
  let name = new URL(request.url).pathname.slice(new URL(scope).pathname.length);
  if (name === '' && (request.mode === 'navigate' || head)) name = 'index.html';
  if (!Object.hasOwn(build.files, name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    const kept = await cache.match(name);
    if (!kept) return fetch(request);
    if (!head) return kept;
    return new Response(null, {status: kept.status, statusText: kept.statusText, headers: kept.headers});
  })());
});
