// Plays the web build in the system's Chromium, headless, from the first frame to the end
// screen, then once more from its "Play again" link, and a third time to the message box, which
// the keyboard dismisses, and at a device pixel ratio of 2; it checks what the page shows at each
// step and keeps a screenshot of each.
//
//   node browser_test.cjs SITE_DIR ARTEFACT_DIR            the play-through
//   node browser_test.cjs SITE_DIR ARTEFACT_DIR --measure N   navigation to the first frame, N times
//
// The browser is $SELKA_CHROMIUM, else `chromium` on PATH. Page positions are those of the
// scene's layout; at a device pixel ratio of 1 they are CSS pixels and device pixels alike.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const [siteDir, artefactDir, mode, modeCount] = process.argv.slice(2);
if (!siteDir || !artefactDir) {
    console.error('usage: node browser_test.cjs SITE_DIR ARTEFACT_DIR [--measure N]');
    process.exit(2);
}

// Where things are in the scene, pixels (twips / 15).
const scene = {
    width: 640, height: 480,
    hoverLabel: { x: 208, y: 424, width: 193, height: 25 }, // Label3
    remark: { x: 520, y: 192, width: 169, height: 33 },     // Label1
    board: { x: 560, y: 232, width: 46, height: 30 },       // Image4
    inventoryLabel: { x: 536, y: 456, width: 105, height: 25 }, // Label2
    rideRow: { x: 0, y: 232, width: 640, height: 100 },     // where the character and board ride
    water: { x: 300, y: 300 },
};
const inventoryBoard = { x: 8, y: 16, width: 86, height: 54 }; // Image1 of Form2, client pixels
const inventoryClient = { width: 424, height: 84 };
const buttonFace = 0xC0C0C0;
// The message box's OK button: centred, its bottom 12 pixels above the client area's, 23 high.
const okFromBottom = 12 + 23 / 2;

const viewport = { width: 1024, height: 768, deviceScaleFactor: 1 };

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const centre = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });

function findChromium() {
    if (process.env.SELKA_CHROMIUM)
        return process.env.SELKA_CHROMIUM;
    for (const name of ['chromium', 'chromium-browser']) {
        try {
            return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
        } catch (e) {
            // not on PATH
        }
    }
    throw new Error('no chromium on PATH; set SELKA_CHROMIUM');
}

// A static server of the site on loopback.
function serve(dir) {
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
    const server = http.createServer((req, res) => {
        const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        const file = path.join(dir, name === '/' ? 'index.html' : path.normalize(name));
        if (!file.startsWith(dir)) {
            res.writeHead(403).end();
            return;
        }
        fs.readFile(file, (err, data) => {
            if (err) {
                res.writeHead(404).end();
                return;
            }
            res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
            res.end(data);
        });
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Counts, in the page, every timer and animation frame that fires, and notes when the scene's
// canvas first receives pixels.
function instrument() {
    const activity = { timeouts: 0, intervals: 0, frames: 0, firstFrame: 0 };
    const setTimeout0 = window.setTimeout, setInterval0 = window.setInterval;
    const frame0 = window.requestAnimationFrame;
    window.setTimeout = function (f, ...rest) {
        return setTimeout0.call(window, function (...args) {
            activity.timeouts++;
            return typeof f === 'function' ? f.apply(this, args) : undefined;
        }, ...rest);
    };
    window.setInterval = function (f, ...rest) {
        return setInterval0.call(window, function (...args) {
            activity.intervals++;
            return typeof f === 'function' ? f.apply(this, args) : undefined;
        }, ...rest);
    };
    window.requestAnimationFrame = function (f) {
        return frame0.call(window, function (t) {
            activity.frames++;
            return f(t);
        });
    };
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        const result = put.apply(this, args);
        if (!activity.firstFrame && this.canvas.classList.contains('selka-scene'))
            activity.firstFrame = performance.now();
        return result;
    };
    window.selkaActivity = activity;
}

class Failure extends Error {}
function check(condition, what) {
    if (!condition)
        throw new Failure(what);
}

async function waitFor(what, condition, timeoutMs = 5000) {
    const start = Date.now();
    for (;;) {
        const value = await condition();
        if (value)
            return value;
        if (Date.now() - start > timeoutMs)
            throw new Failure(`timed out waiting for ${what}`);
        await sleep(20);
    }
}

// The pixels of a rectangle of a canvas, 0x00RRGGBB each.
async function pixels(page, selector, r) {
    return page.evaluate((selector, r) => {
        const canvas = document.querySelector(selector);
        if (!canvas)
            return null;
        const data = canvas.getContext('2d').getImageData(r.x, r.y, r.width, r.height).data;
        const out = [];
        for (let i = 0; i < data.length; i += 4)
            out.push(data[i] << 16 | data[i + 1] << 8 | data[i + 2]);
        return out;
    }, selector, r);
}
const scenePixels = (page, r) => pixels(page, 'canvas.selka-scene', r);
const inventoryCanvas = '.selka-window[data-window="1"] canvas';
const same = (a, b) => a && b && a.length === b.length && a.every((v, i) => v === b[i]);
const count = (list, predicate) => list.reduce((n, v) => n + (predicate(v) ? 1 : 0), 0);
const whiteish = (p) => (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;

async function rect(page, selector) {
    return page.evaluate((selector) => {
        const e = document.querySelector(selector);
        if (!e)
            return null;
        const r = e.getBoundingClientRect();
        return r.width > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
    }, selector);
}
const shown = (page, selector) => page.evaluate((selector) => {
    const e = document.querySelector(selector);
    return !!e && getComputedStyle(e).display !== 'none';
}, selector);

async function launch(profile) {
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync'];
    // Chromium's sandbox cannot start as root; for anyone else it stays on.
    if (process.getuid && process.getuid() === 0)
        args.push('--no-sandbox');
    return puppeteer.launch({
        executablePath: findChromium(),
        headless: true,
        args: args,
        userDataDir: profile,
    });
}

// A page of its own with the instrument in it; what it reports as an error or warning is kept.
async function openPage(browser, { context, view = viewport, prefix = '' } = {}) {
    const page = await (context || browser).newPage();
    await page.setViewport(view);
    await page.evaluateOnNewDocument(instrument);
    const problems = [];
    page.on('console', (m) => {
        // Our own reading of the canvases back makes Chromium suggest a readback-friendly canvas.
        if (m.text().startsWith('Canvas2D: Multiple readback operations'))
            return;
        if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning')
            problems.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    let step = 0;
    const shot = async (name) => page.screenshot({
        path: path.join(artefactDir, `${prefix}${String(++step).padStart(2, '0')}-${name}.png`),
    });
    return { page, problems, shot };
}

const ok = (what) => console.log(`ok - ${what}`);

const firstFrame = (page) => waitFor('the first frame', () => page.evaluate(() => window.selkaActivity.firstFrame), 10000);

async function playThrough({ page, problems, shot }, url) {

    await page.goto(url);
    const frameAt = await firstFrame(page);
    await shot('scene');
    const size = await page.evaluate(() => {
        const c = document.querySelector('canvas.selka-scene');
        return [c.width, c.height];
    });
    check(size[0] === viewport.width && size[1] === viewport.height, `the scene fills the viewport (${size})`);
    const beyond = await scenePixels(page, { x: scene.width + 10, y: scene.height + 10, width: 20, height: 20 });
    check(beyond.every((p) => p === buttonFace), 'the scene beyond the picture is the button face');
    ok(`the scene fills the viewport, first frame ${frameAt.toFixed(0)} ms after navigation`);

    const initial = {
        hover: await scenePixels(page, scene.hoverLabel),
        remark: await scenePixels(page, scene.remark),
        board: await scenePixels(page, scene.board),
        ride: await scenePixels(page, scene.rideRow),
    };

    // Hovering the board names it in the hover label.
    await page.mouse.move(centre(scene.board).x, centre(scene.board).y);
    const hover = await waitFor('the hover label', async () => {
        const now = await scenePixels(page, scene.hoverLabel);
        return !same(now, initial.hover) && now;
    });
    check(count(hover, whiteish) > 20, 'the hover label is drawn in white');
    await shot('hover');
    ok('hovering the board names it in the hover label');

    // A click on the water gives the remark, which clears 2 s later; pointing at the water
    // clears the hover label.
    await page.mouse.move(scene.water.x, scene.water.y);
    const clickedAt = Date.now();
    await page.mouse.click(scene.water.x, scene.water.y);
    const remark = await waitFor('the remark', async () => {
        const now = await scenePixels(page, scene.remark);
        return !same(now, initial.remark) && now;
    });
    check(count(remark, whiteish) > 20, 'the remark is drawn in white');
    check(same(await scenePixels(page, scene.hoverLabel), initial.hover), 'pointing at the water clears the hover label');
    await shot('remark');
    await waitFor('the remark to clear', async () => same(await scenePixels(page, scene.remark), initial.remark), 4000);
    const clearedAfter = Date.now() - clickedAt;
    check(clearedAfter >= 1900 && clearedAfter <= 2800, `the remark clears after 2 s (${clearedAfter} ms)`);
    ok(`a click on the water gives the remark, cleared after ${clearedAfter} ms`);

    // A double click takes the board.
    await page.mouse.click(centre(scene.board).x, centre(scene.board).y, { count: 2 });
    await waitFor('the board to go', async () => !same(await scenePixels(page, scene.board), initial.board));
    await waitFor('the board remark', async () => !same(await scenePixels(page, scene.remark), initial.remark));
    await shot('board-taken');
    ok('a double click takes the board, with its remark');

    // A click on "Inventory" opens the in-page window with the board.
    await page.mouse.click(centre(scene.inventoryLabel).x, centre(scene.inventoryLabel).y);
    const frameSelector = '.selka-window[data-window="1"]';
    await waitFor('the inventory window', () => shown(page, frameSelector));
    const title = await page.evaluate((s) => {
        const frame = document.querySelector(s);
        return {
            caption: frame.querySelector('.selka-caption').textContent,
            icon: !!frame.querySelector('img.selka-icon'),
            buttons: [...frame.querySelectorAll('.selka-button')].map((b) => b.getAttribute('aria-label')),
            active: frame.classList.contains('selka-active'),
        };
    }, frameSelector);
    check(title.caption === 'Inventory' && title.icon, 'the inventory has its icon and title');
    check(title.buttons.join() === 'Minimize,Maximize,Close', `the inventory has its buttons (${title.buttons})`);
    check(title.active, 'the inventory is the active window');
    const inventorySize = await page.evaluate((s) => [document.querySelector(s).width, document.querySelector(s).height], inventoryCanvas);
    check(inventorySize[0] === inventoryClient.width && inventorySize[1] === inventoryClient.height, `the inventory's client area is ${inventorySize}`);
    const inInventory = await pixels(page, inventoryCanvas, inventoryBoard);
    check(count(inInventory, (p) => p !== buttonFace) > 1000, 'the board is in the inventory');
    await shot('inventory');
    ok('a click on "Inventory" opens the in-page window with the board');

    // A click on the board in the inventory starts the ride.
    const client = await rect(page, inventoryCanvas);
    await page.mouse.click(client.x + centre(inventoryBoard).x, client.y + centre(inventoryBoard).y);
    const rideAt = Date.now();
    await waitFor('the ride', async () => !same(await scenePixels(page, scene.rideRow), initial.ride));
    await sleep(300);
    await shot('ride');
    ok('a click on the board starts the ride');

    // Closing the inventory during the ride lets the ride go on.
    const close = await rect(page, `${frameSelector} .selka-close`);
    await page.mouse.click(centre(close).x, centre(close).y);
    await waitFor('the inventory to close', async () => !(await page.$(frameSelector)));
    const before = await scenePixels(page, scene.rideRow);
    await sleep(300);
    check(!same(await scenePixels(page, scene.rideRow), before), 'the ride goes on after the inventory closed');
    await shot('ride-goes-on');
    ok('closing the inventory during the ride lets the ride go on');

    // The message box comes 5.1 s after the click.
    await waitFor('the message box', () => shown(page, '.selka-dialog'), 8000);
    const messageAfter = Date.now() - rideAt;
    check(messageAfter >= 4900 && messageAfter <= 5800, `the message comes about 5.1 s after the click (${messageAfter} ms)`);
    const dialog = await page.evaluate(() => {
        const d = document.querySelector('.selka-dialog');
        return {
            caption: d.querySelector('.selka-caption').textContent,
            buttons: [...d.querySelectorAll('.selka-button')].map((b) => b.getAttribute('aria-label')),
            veil: !!document.querySelector('.selka-veil'),
        };
    });
    check(dialog.caption === 'Selka' && dialog.buttons.join() === 'Close' && dialog.veil, `the message box is a modal dialog titled Selka (${JSON.stringify(dialog)})`);
    const box = await rect(page, '.selka-dialog canvas');
    const boxPixels = await pixels(page, '.selka-dialog canvas', { x: 0, y: 0, width: box.width, height: box.height });
    check(count(boxPixels, (p) => p === 0) > 100, 'the message box shows its text');
    await shot('message');

    // While it is up, nothing reaches the demo: a click on the water gives no remark.
    const remarkBefore = await scenePixels(page, scene.remark);
    await page.mouse.click(scene.water.x, scene.water.y);
    await page.keyboard.press('a');
    await sleep(300);
    check(same(await scenePixels(page, scene.remark), remarkBefore), 'no event reaches the demo while the box is up');
    check(await shown(page, '.selka-dialog'), 'the box stays up');
    ok(`the message box comes ${messageAfter} ms after the click, modal`);

    // OK shows the end screen.
    await page.mouse.click(box.x + box.width / 2, box.y + box.height - okFromBottom);
    await waitFor('the end screen', () => page.evaluate(() => {
        const e = document.querySelector('.selka-end');
        return e && e.textContent.includes('The demo has ended.');
    }));
    check(await page.evaluate(() => document.querySelectorAll('canvas, .selka-window').length === 0), 'no window is left');
    await shot('end');
    ok('OK shows the end screen');

    check(problems.length === 0, problems.join('\n'));
}

// From the end screen's link: the inventory reopened after closing it is empty; its window
// moves, resizes, maximizes and minimizes; a click on the scene brings the scene to the front;
// and the idle page does no work.
async function playAgain({ page, problems, shot }) {
    const frameSelector = '.selka-window[data-window="1"]';

    const link = await rect(page, '.selka-end a');
    await Promise.all([page.waitForNavigation(), page.mouse.click(centre(link).x, centre(link).y)]);
    await firstFrame(page);
    ok('the end screen\'s link plays the demo again');

    // Two clicks 600 ms apart, or 13 pixels apart, are no double click: the board stays.
    const board = centre(scene.board);
    const boardBefore = await scenePixels(page, scene.board);
    await page.mouse.click(board.x, board.y);
    await sleep(600);
    await page.mouse.click(board.x, board.y);
    await page.mouse.click(board.x - 6, board.y);
    await page.mouse.click(board.x + 7, board.y);
    await sleep(200);
    check(same(await scenePixels(page, scene.board), boardBefore), 'slow or distant clicks do not take the board');
    await page.mouse.click(board.x, board.y, { count: 2 });
    await waitFor('the board to go', async () => !same(await scenePixels(page, scene.board), boardBefore));
    ok('a double click needs two presses within 500 ms and a few pixels');

    await page.mouse.click(centre(scene.inventoryLabel).x, centre(scene.inventoryLabel).y);
    await waitFor('the inventory window', () => shown(page, frameSelector));
    check(count(await pixels(page, inventoryCanvas, inventoryBoard), (p) => p !== buttonFace) > 1000, 'the board is in the inventory');
    let close = await rect(page, `${frameSelector} .selka-close`);
    await page.mouse.click(centre(close).x, centre(close).y);
    await waitFor('the inventory to close', async () => !(await page.$(frameSelector)));
    await page.mouse.click(centre(scene.inventoryLabel).x, centre(scene.inventoryLabel).y);
    await waitFor('the inventory window again', () => shown(page, frameSelector));
    const reopened = await pixels(page, inventoryCanvas, { x: 0, y: 0, ...inventoryClient });
    check(reopened.every((p) => p === buttonFace), 'the reopened inventory is empty');
    await shot('reopened-empty');
    ok('the inventory reopened after closing it is empty');

    // Dragging the title bar moves the window; the frame's corner resizes the client area.
    const frame0 = await rect(page, frameSelector);
    const caption = await rect(page, `${frameSelector} .selka-caption`);
    await page.mouse.move(caption.x + 30, caption.y + 5);
    await page.mouse.down();
    await page.mouse.move(caption.x + 180, caption.y + 105, { steps: 5 });
    await page.mouse.up();
    const frame1 = await rect(page, frameSelector);
    check(frame1.x === frame0.x + 150 && frame1.y === frame0.y + 100, `the title bar moves the window (${JSON.stringify(frame1)})`);
    await page.mouse.move(frame1.x + frame1.width - 2, frame1.y + frame1.height - 2);
    await page.mouse.down();
    await page.mouse.move(frame1.x + frame1.width + 38, frame1.y + frame1.height + 28, { steps: 5 });
    await page.mouse.up();
    const grown = await page.evaluate((s) => [document.querySelector(s).width, document.querySelector(s).height], inventoryCanvas);
    check(grown[0] === inventoryClient.width + 40 && grown[1] === inventoryClient.height + 30, `the corner resizes the client area (${grown})`);
    const corner = await pixels(page, inventoryCanvas, { x: grown[0] - 20, y: grown[1] - 10, width: 20, height: 10 });
    check(corner.every((p) => p === buttonFace), 'the grown client area is painted');
    const resized = await rect(page, frameSelector);
    await shot('moved-resized');
    ok('the inventory moves by its title bar and resizes by its frame');

    const maximize = await rect(page, `${frameSelector} .selka-maximize`);
    await page.mouse.click(centre(maximize).x, centre(maximize).y);
    const maximized = await rect(page, frameSelector);
    check(maximized.x === 0 && maximized.y === 0 && maximized.width === viewport.width && maximized.height === viewport.height, 'maximized, it fills the page');
    const big = await page.evaluate((s) => document.querySelector(s).width, inventoryCanvas);
    check(big > viewport.width - 20, `maximized, its client area grows (${big})`);
    await shot('maximized');
    const restore = await rect(page, `${frameSelector} .selka-restore`);
    await page.mouse.click(centre(restore).x, centre(restore).y);
    check(JSON.stringify(await rect(page, frameSelector)) === JSON.stringify(resized), 'restored, it has its place and size again');
    const restoredSize = await page.evaluate((s) => [document.querySelector(s).width, document.querySelector(s).height], inventoryCanvas);
    check(restoredSize.join() === grown.join(), `restored, its client area has its size again (${restoredSize})`);
    const minimize = await rect(page, `${frameSelector} .selka-minimize`);
    await page.mouse.click(centre(minimize).x, centre(minimize).y);
    check(!(await shown(page, frameSelector)), 'minimized, it leaves the page');
    await page.mouse.click(centre(scene.inventoryLabel).x, centre(scene.inventoryLabel).y);
    await waitFor('the inventory shown again', () => shown(page, frameSelector));
    ok('the inventory maximizes, restores, minimizes, and "Inventory" shows it again');

    // A click on the scene brings the scene to the front, over the inventory.
    const inventoryAt = centre(await rect(page, frameSelector));
    const onTop = () => page.evaluate((p) => {
        const e = document.elementFromPoint(p.x, p.y);
        return e.classList.contains('selka-scene') ? 'scene' : e.closest('.selka-window') ? 'inventory' : '?';
    }, inventoryAt);
    check(await onTop() === 'inventory', 'the inventory is in front');
    await page.mouse.click(scene.water.x, scene.water.y);
    check(await onTop() === 'scene', 'a click on the scene brings it to the front');
    await page.mouse.click(centre(scene.inventoryLabel).x, centre(scene.inventoryLabel).y);
    check(await onTop() === 'inventory', '"Inventory" brings the inventory to the front again');
    ok('a click on the scene brings it in front of the inventory, "Inventory" brings that back');

    // Idle: once the remark's timer has run out, nothing at all runs for 10 s.
    await sleep(2500);
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    const metrics = async () => Object.fromEntries((await session.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const before = await page.evaluate(() => ({ ...window.selkaActivity }));
    const m0 = await metrics();
    await sleep(10000);
    const after = await page.evaluate(() => ({ ...window.selkaActivity }));
    const m1 = await metrics();
    const fired = ['timeouts', 'intervals', 'frames'].map((k) => `${k} ${after[k] - before[k]}`);
    check(after.timeouts === before.timeouts && after.intervals === before.intervals && after.frames === before.frames,
          `no timer or animation frame fires while idle (${fired})`);
    const script = (m1.ScriptDuration - m0.ScriptDuration) * 1000;
    const task = (m1.TaskDuration - m0.TaskDuration) * 1000;
    ok(`idle for 10 s: ${fired.join(', ')}; script ${script.toFixed(1)} ms, tasks ${task.toFixed(1)} ms`);

    check(problems.length === 0, problems.join('\n'));
}

// Once more, quickly to the message box, which Return dismisses.
async function endByKeyboard({ page, problems, shot }, url) {
    await page.goto(url);
    await firstFrame(page);
    await page.mouse.click(centre(scene.board).x, centre(scene.board).y, { count: 2 });
    await page.mouse.click(centre(scene.inventoryLabel).x, centre(scene.inventoryLabel).y);
    await waitFor('the inventory window', () => shown(page, '.selka-window[data-window="1"]'));
    const client = await rect(page, inventoryCanvas);
    await page.mouse.click(client.x + centre(inventoryBoard).x, client.y + centre(inventoryBoard).y);
    await waitFor('the message box', () => shown(page, '.selka-dialog'), 8000);
    await page.keyboard.press('Enter');
    await waitFor('the end screen', () => page.evaluate(() => !!document.querySelector('.selka-end')));
    await shot('end-by-return');
    ok('Return dismisses the message box');
    check(problems.length === 0, problems.join('\n'));
}

// At a device pixel ratio of 2 the program draws at scale 2: the canvases have twice the CSS
// pixels each way, and input in them reaches the same targets.
async function doubleDensity(browser, url) {
    const { page, problems, shot } = await openPage(browser, { view: { ...viewport, deviceScaleFactor: 2 }, prefix: 'scale2-' });
    const twice = (r) => ({ x: 2 * r.x, y: 2 * r.y, width: 2 * r.width, height: 2 * r.height });
    await page.goto(url);
    await firstFrame(page);
    const size = await page.evaluate(() => {
        const c = document.querySelector('canvas.selka-scene');
        return [c.width, c.height];
    });
    check(size[0] === 2 * viewport.width && size[1] === 2 * viewport.height, `the scene has the device's pixels (${size})`);
    const hoverBefore = await scenePixels(page, twice(scene.hoverLabel));
    const boardBefore = await scenePixels(page, twice(scene.board));
    await page.mouse.move(centre(scene.board).x, centre(scene.board).y);
    await waitFor('the hover label', async () => !same(await scenePixels(page, twice(scene.hoverLabel)), hoverBefore));
    await page.mouse.click(centre(scene.board).x, centre(scene.board).y, { count: 2 });
    await waitFor('the board to go', async () => !same(await scenePixels(page, twice(scene.board)), boardBefore));
    await page.mouse.click(centre(scene.inventoryLabel).x, centre(scene.inventoryLabel).y);
    await waitFor('the inventory window', () => shown(page, '.selka-window[data-window="1"]'));
    const client = await page.evaluate((s) => {
        const c = document.querySelector(s);
        return [c.width, c.height, c.getBoundingClientRect().width];
    }, inventoryCanvas);
    check(client.join() === [2 * inventoryClient.width, 2 * inventoryClient.height, inventoryClient.width].join(),
          `the inventory's canvas has the device's pixels (${client})`);
    check(count(await pixels(page, inventoryCanvas, twice(inventoryBoard)), (p) => p !== buttonFace) > 4000,
          'the board is in the inventory, twice the size');
    await shot('inventory');
    ok('at a device pixel ratio of 2 the page draws at scale 2 and input reaches the same targets');
    check(problems.length === 0, problems.join('\n'));
    await page.close();
}

// Navigation to the first frame on a fresh page and cache, `runs` times.
async function measure(browser, url, runs) {
    const times = [];
    for (let i = 0; i < runs; ++i) {
        const context = await browser.createBrowserContext();
        const { page } = await openPage(browser, { context });
        await page.goto(url);
        times.push(await firstFrame(page));
        await context.close();
    }
    times.sort((a, b) => a - b);
    const median = times[Math.floor(times.length / 2)];
    console.log(`navigation to first frame over ${runs} runs: median ${median.toFixed(1)} ms, ` +
                `min ${times[0].toFixed(1)} ms, max ${times[times.length - 1].toFixed(1)} ms`);
}

async function main() {
    if (mode !== '--measure')
        fs.rmSync(artefactDir, { recursive: true, force: true }); // no picture of an older run
    fs.mkdirSync(artefactDir, { recursive: true });
    const site = path.resolve(siteDir);
    const server = await serve(site);
    const url = `http://127.0.0.1:${server.address().port}/`;
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'selka-chromium-'));
    const browser = await launch(profile);
    try {
        if (mode === '--measure') {
            await measure(browser, url, Number(modeCount) || 10);
            return 0;
        }
        const session = await openPage(browser);
        await playThrough(session, url);
        await playAgain(session);
        await endByKeyboard(session, url);
        await doubleDensity(browser, url);
        console.log('browser test: all checks passed');
        return 0;
    } catch (e) {
        console.error(e instanceof Failure ? `not ok - ${e.message}` : e);
        return 1;
    } finally {
        await browser.close();
        server.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

main().then((status) => process.exit(status));
