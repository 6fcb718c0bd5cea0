// The page as an app that plays offline, served under a sub-path by a plain static server: Chromium
// finds nothing that keeps it from being installed; the service worker keeps the build's files;
// with the server stopped and the browser offline a reload plays the road; a second build (a copy
// of the site with one byte of its script changed, stamped again by the build's own step) takes
// over on the next online load, its files replacing the first one's in the cache, and then plays
// offline with its own script and .wasm. On plain http to a host other than localhost, where no
// service worker is allowed, from a server that sends the .wasm as application/octet-stream (so
// that the browser will not compile it as it arrives), the page plays the road all the same.
//
//   node offline_test.cjs SITE_DIR ARTEFACT_DIR STAMP_SCRIPT INDEX_SOURCE WORKER_SOURCE CMAKE
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { sleep, check, ok, waitFor, serve, launch, openPage, firstFrame, run } = require('./page_harness.cjs');

const [siteDir, artefactDir, stampScript, indexSource, workerSource, cmake] = process.argv.slice(2);
if (!cmake) {
    console.error('usage: node offline_test.cjs SITE_DIR ARTEFACT_DIR STAMP_SCRIPT INDEX_SOURCE WORKER_SOURCE CMAKE');
    process.exit(2);
}

const prefix = '/games/selka/';
const secondBuildMark = '\n// the second build\n';

// The version a page runs: the one in its script's address.
const versionOf = (page) => page.evaluate(() => new URL(document.querySelector('script[src^="selka.js"]').src).searchParams.get('v'));
const cacheNames = (page) => page.evaluate(() => caches.keys());

// The road by the mouse at a device pixel ratio of 1, where the layout's pixels are CSS pixels:
// the board's double click, "Inventory", the board in the inventory, then OK, and the end screen.
async function playRoad(page, shot) {
    await page.mouse.click(583, 247, { count: 2 });
    await page.mouse.click(588, 468);
    const inventory = '.selka-window[data-window="1"] canvas';
    const client = await waitFor('the inventory', () => page.evaluate((selector) => {
        const c = document.querySelector(selector);
        const r = c && c.getBoundingClientRect();
        return r && r.width > 0 ? { x: r.left, y: r.top } : null;
    }, inventory));
    await page.mouse.click(client.x + 51, client.y + 43);
    const box = await waitFor('the message', () => page.evaluate(() => {
        const c = document.querySelector('.selka-dialog canvas');
        const r = c && c.getBoundingClientRect();
        return r && r.width > 0 && getComputedStyle(c.closest('.selka-dialog')).display !== 'none'
            ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
    }), 8000);
    await sleep(100);
    if (shot)
        await shot();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - 12 - 11.5);
    await waitFor('the end screen', () => page.evaluate(() => !!document.querySelector('.selka-end')));
}

// A copy of the site as another build: its script changed by a comment, the page and the worker
// stamped again.
function secondBuild(from, to) {
    fs.cpSync(from, to, { recursive: true });
    fs.appendFileSync(path.join(to, 'selka.js'), secondBuildMark);
    execFileSync(cmake, [`-DSITE=${to}`, `-DINDEX=${indexSource}`, `-DWORKER=${workerSource}`, '-P', stampScript]);
}

async function offlineAndUpdate(work) {
    const first = path.join(work, 'first'), second = path.join(work, 'second');
    fs.cpSync(siteDir, first, { recursive: true });
    secondBuild(siteDir, second);
    const server = serve(first, { prefix });
    const port = await server.start();
    const url = `http://127.0.0.1:${port}${prefix}`;
    const browser = await launch();
    try {
        // Installable: asked in the default browser context, where the answer means something.
        const { page, problems } = await openPage(browser, { ownWindow: true });
        await page.goto(url);
        await firstFrame(page);
        const versionA = await versionOf(page);
        check(/^[0-9a-f]{16}$/.test(versionA), `the page asks for its script by the build's version (${versionA})`);
        const cdp = await page.createCDPSession();
        await waitFor('the service worker to take the page', () => page.evaluate(() => !!navigator.serviceWorker.controller));
        const manifest = await cdp.send('Page.getAppManifest');
        check(manifest.errors.length === 0, `the manifest parses without errors (${JSON.stringify(manifest.errors)})`);
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        check(installabilityErrors.length === 0, `Chromium finds no installability errors (${JSON.stringify(installabilityErrors)})`);
        ok('the page is installable: its manifest and icons are accepted');

        const names = await cacheNames(page);
        const scope = `http://127.0.0.1:${port}${prefix}`;
        check(names.length === 1 && names[0] === `selka ${scope} ${versionA}`, `one cache, this build's (${names})`);
        const kept = await page.evaluate(async (name) => (await (await caches.open(name)).keys()).map((r) => r.url), names[0]);
        for (const file of ['index.html', `selka.js?v=${versionA}`, `selka.wasm?v=${versionA}`, 'manifest.webmanifest', 'icons/selka-512.png'])
            check(kept.includes(scope + file), `the cache keeps ${file} (${kept})`);
        ok(`the service worker keeps the build's ${kept.length} files under ${prefix}`);

        // Offline: the server is gone as well, since the browser's offline mode does not cover
        // the worker's own requests.
        await server.stop();
        await page.setOfflineMode(true);
        await page.reload();
        await firstFrame(page);
        check(await versionOf(page) === versionA, 'offline the kept page runs');
        await playRoad(page, () => page.screenshot({ path: path.join(artefactDir, 'offline-message.png') }));
        ok('offline, with the server stopped, a reload plays the road');

        // The second build on the same address: the next online load runs it, and its worker
        // replaces the first build's files.
        server.root = path.resolve(second);
        await server.start();
        await page.setOfflineMode(false);
        await page.reload();
        await firstFrame(page);
        const versionB = await versionOf(page);
        check(versionB !== versionA, `online the new build runs at once (${versionA} then ${versionB})`);
        await waitFor('the new build to replace the cache', async () => {
            const now = await cacheNames(page);
            return now.length === 1 && now[0] === `selka ${scope} ${versionB}`;
        }, 10000);
        ok(`the next online load runs the second build and replaces the cached files (${versionA} by ${versionB})`);

        await server.stop();
        await page.setOfflineMode(true);
        await page.reload();
        await firstFrame(page);
        const seen = await page.evaluate(async () => ({
            version: new URL(document.querySelector('script[src^="selka.js"]').src).searchParams.get('v'),
            wasm: performance.getEntriesByType('resource').map((e) => e.name).filter((n) => n.includes('selka.wasm')),
            script: await (await fetch(document.querySelector('script[src^="selka.js"]').src)).text(),
        }));
        check(seen.version === versionB && seen.wasm.length === 1 && seen.wasm[0].endsWith(`selka.wasm?v=${versionB}`),
              `offline the second build runs with its own .wasm (${JSON.stringify({ version: seen.version, wasm: seen.wasm })})`);
        check(seen.script.endsWith(secondBuildMark), 'offline the kept script is the second build\'s');
        await playRoad(page);
        ok('offline the second build plays the road with its own script and .wasm');
        check(problems.length === 0, problems.join('\n'));
    } finally {
        await browser.close();
        await server.stop();
    }
}

// Plain http to a host other than localhost: no secure context, no service worker, and the
// page plays without them. The server does not know the .wasm's type either: the page's head
// cannot compile it as it comes, and the script compiles its bytes, with nothing on the console.
async function insecureHost() {
    const server = serve(siteDir, { prefix, contentTypes: { '.wasm': 'application/octet-stream' } });
    const port = await server.start();
    const browser = await launch(['--host-resolver-rules=MAP selka.test 127.0.0.1']);
    try {
        const { page, problems } = await openPage(browser, { ownWindow: true });
        await page.goto(`http://selka.test:${port}${prefix}`);
        await firstFrame(page);
        const context = await page.evaluate(() => ({ secure: isSecureContext, worker: 'serviceWorker' in navigator }));
        check(!context.secure && !context.worker, `http on another host is no secure context (${JSON.stringify(context)})`);
        check(await page.evaluate(() => selkaCode.then(() => false, () => true)),
              'the head could not compile a .wasm sent as application/octet-stream');
        await playRoad(page);
        check(problems.length === 0, problems.join('\n'));
        ok('on plain http to another host, with the .wasm sent as application/octet-stream, the page plays the road without the offline part');
    } finally {
        await browser.close();
        await server.stop();
    }
}

async function main() {
    fs.mkdirSync(artefactDir, { recursive: true });
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'selka-offline-'));
    try {
        await Promise.all([offlineAndUpdate(work), insecureHost()]);
        console.log('offline test: all checks passed');
    } finally {
        fs.rmSync(work, { recursive: true, force: true });
    }
}

run(main);
