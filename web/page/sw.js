// Serves the page without the network once it has been opened from its
// address: everything it needs is in the few files cached here. The page
// is asked of the network first, so that a newer one arrives whenever the
// network is there; the cache answers when it is not.
const CACHE = 'orvane-/*@version@*/';
const FILES = ['./', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(request, copy));
    }
    return response;
  }, async () => (await caches.match(request, { ignoreSearch: true })) ??
    (request.mode === 'navigate' ? caches.match('./') : Response.error())));
});
