// The pages' own service worker, for a server that sends no isolation
// headers (any static host): it answers every request of the pages from the
// same server, adding the headers of a cross-origin isolated page
// (Cross-Origin-Opener-Policy, Cross-Origin-Embedder-Policy), which
// WebAssembly threads need. It caches nothing and changes no content.
// basin_explorer.html registers it where the page is not isolated already,
// and loads itself once more under it.
'use strict';

self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin)
    return;
  // A request that the browser may answer from its cache alone cannot be
  // fetched again from here.
  if (request.cache === 'only-if-cached' && request.mode !== 'same-origin')
    return;
  event.respondWith(fetch(request).then((response) => {
    // A redirect or an error that the page may not read is passed on as it is.
    if (response.status === 0 || response.type === 'opaqueredirect')
      return response;
    const headers = new Headers(response.headers);
    headers.set('Cross-Origin-Opener-Policy', 'same-origin');
    headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
    headers.set('Cross-Origin-Resource-Policy', 'same-origin');
    return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
  }));
});
