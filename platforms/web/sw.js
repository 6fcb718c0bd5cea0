// The page's files for play offline, one cache for each build. The build writes its version and
// its files in here, so that every build is a new worker to the browser: it fills a cache of its
// own, takes over, and deletes the caches of older builds of this page. The script and the .wasm
// are asked for with the build's version in their address (selka.js?v=..., selka.wasm?v=...), so
// that a cache, a kept page or a server never pairs one build's script with another's .wasm.
'use strict';

const build = '@SELKA_BUILD@';
// Relative to this worker, which serves the folder it lies in, at whatever path that is.
const files = @SELKA_FILES@;
const prefix = 'selka ' + self.registration.scope + ' ';
const cacheName = prefix + build;

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        // Past the browser's own cache for what has no version in its address. A page that asks
        // for another build's script (the site changed again meanwhile) fails the install: the
        // browser tries again later, and the cache never holds a page without its files.
        const page = await fetch(new Request('index.html', { cache: 'reload' }));
        if (!page.ok || !(await page.clone().text()).includes('selka.js?v=' + build))
            throw new Error('the page on the server is not of build ' + build);
        const cache = await caches.open(cacheName);
        await cache.put('index.html', page);
        await cache.addAll(files.filter((f) => f !== 'index.html')
            .map((f) => (f.includes('?v=') ? f : new Request(f, { cache: 'reload' }))));
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil((async () => {
        for (const name of await caches.keys())
            if (name.startsWith(prefix) && name !== cacheName)
                await caches.delete(name);
        await self.clients.claim();
    })());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET')
        return;
    if (request.mode === 'navigate') {
        // The page from the network while it answers, so that a new build plays at once; else the
        // kept one, which asks for its own build's files.
        event.respondWith(fetch(request).catch(async () => {
            const cache = await caches.open(cacheName);
            return (await cache.match(new URL('index.html', self.registration.scope).href)) || Response.error();
        }));
        return;
    }
    event.respondWith((async () => {
        const cache = await caches.open(cacheName);
        return (await cache.match(request)) || fetch(request);
    })());
});
