// What the web build's browser checks share: the page's layout, an instrument for the page, a
// static server of the site (under a sub-path if need be, with the instrument put into its page)
// that can change the folder it serves and stop and start again on the same port; the system's
// Chromium through puppeteer-core; checks, waits, readers of the page and a PNG reader. What reads
// the page takes anything with puppeteer's `evaluate(fn, ...args)`: a page or a driver of road.cjs.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

// Where things are in the scene, pixels of the layout (twips / 15).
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
const sceneCanvas = 'canvas.selka-scene';
const inventoryFrame = '.selka-window[data-window="1"]';
const inventoryCanvas = '.selka-window[data-window="1"] canvas';
const dialogCanvas = '.selka-dialog canvas';

// The program's whole-number scale for a screen: the device pixel ratio rounded, at most what fits
// the picture, at least 1.
const programScale = (view) => Math.max(1, Math.min(Math.floor(view.deviceScaleFactor + 0.5),
                                                    Math.floor(view.width * view.deviceScaleFactor / 640),
                                                    Math.floor(view.height * view.deviceScaleFactor / 480)));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const centre = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });
const atScale = (r, s) => ({ x: s * r.x, y: s * r.y, width: s * r.width, height: s * r.height });

class Failure extends Error {}
function check(condition, what) {
    if (!condition)
        throw new Failure(what);
}
const ok = (what) => console.log(`ok - ${what}`);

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

// A program on PATH, or null.
function which(name) {
    try {
        return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (e) {
        return null;
    }
}

// Run in the page before its own script: notes when the scene's canvas first receives pixels;
// with `timers`, counts every timer and animation frame that fires; with `problems`, keeps what
// the page reports as an error or warning (for a browser whose driver does not tell).
function instrumentPage({ timers = false, problems = false } = {}) {
    const activity = { timeouts: 0, intervals: 0, frames: 0, firstFrame: 0, problems: [] };
    if (timers) {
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
    }
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        const result = put.apply(this, args);
        if (!activity.firstFrame && this.canvas.classList.contains('selka-scene'))
            activity.firstFrame = performance.now();
        return result;
    };
    if (problems) {
        for (const kind of ['error', 'warn']) {
            const original = console[kind];
            console[kind] = function (...args) {
                activity.problems.push('console ' + kind + ': ' + args.join(' '));
                return original.apply(console, args);
            };
        }
        window.addEventListener('error', (e) => activity.problems.push('page error: ' + e.message));
        window.addEventListener('unhandledrejection', (e) => activity.problems.push('unhandled rejection: ' + e.reason));
    }
    window.selkaActivity = activity;
}

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
    '.webmanifest': 'application/manifest+json', '.woff2': 'font/woff2',
};

// A static server on loopback of `server.root` under `prefix` (a path ending in "/"), with no
// caching headers, as the plainest static server would, or with `noStore` one that asks to keep
// nothing. With `instrument` (the options of `instrumentPage`), its pages run the instrument
// before the program's script (`selka.js?v=VERSION`). `contentTypes` replaces the types of some
// extensions (".wasm": "application/octet-stream", as a server that does not know it would send
// it). `start` listens, again on the same port after `stop`, which closes it with its
// connections, and gives the port.
function serve(root, { prefix = '/', instrument = null, noStore = false, contentTypes = {} } = {}) {
    const state = { root: path.resolve(root), requests: [] };
    const sockets = new Set();
    const headers = (type) => (noStore ? { 'Content-Type': type, 'Cache-Control': 'no-store' } : { 'Content-Type': type });
    const script = instrument && `(${instrumentPage})(${JSON.stringify(instrument)});`;
    const server = http.createServer((req, res) => {
        const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        state.requests.push(name);
        if (!name.startsWith(prefix)) {
            res.writeHead(404).end();
            return;
        }
        const rest = name.slice(prefix.length);
        if (script && rest === 'selka-test-instrument.js') {
            res.writeHead(200, headers('text/javascript')).end(script);
            return;
        }
        const file = path.join(state.root, rest === '' ? 'index.html' : path.normalize(rest));
        if (!file.startsWith(state.root)) {
            res.writeHead(403).end();
            return;
        }
        fs.readFile(file, (err, data) => {
            if (err) {
                res.writeHead(404).end();
                return;
            }
            if (script && path.extname(file) === '.html')
                data = data.toString().replace(/<script src="selka\.js[^"]*">/, '<script src="selka-test-instrument.js"></script>\n$&');
            const extension = path.extname(file);
            res.writeHead(200, headers(contentTypes[extension] || types[extension] || 'application/octet-stream'));
            res.end(data);
        });
    });
    server.on('connection', (socket) => {
        sockets.add(socket);
        socket.on('close', () => sockets.delete(socket));
    });
    let port = 0;
    state.start = () => new Promise((resolve) => server.listen(port, '127.0.0.1', () => {
        port = server.address().port;
        resolve(port);
    }));
    state.stop = () => new Promise((resolve) => {
        server.close(() => resolve());
        for (const socket of sockets)
            socket.destroy();
    });
    state.port = () => port;
    return state;
}

// The system's Chromium ($SELKA_CHROMIUM, else `chromium` on PATH), headless, with a profile of
// its own that `close` removes.
async function launch(extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'selka-chromium-'));
    const args = [...extraArgs, '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync'];
    // Chromium's sandbox cannot start as root; for anyone else it stays on.
    if (process.getuid && process.getuid() === 0)
        args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: process.env.SELKA_CHROMIUM || which('chromium') || which('chromium-browser'),
        headless: true,
        args: args,
        userDataDir: profile,
    });
    const close = browser.close.bind(browser);
    browser.close = async () => {
        await close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return browser;
}

// Keeps what a puppeteer page reports as an error or warning.
function keepProblems(page) {
    const problems = [];
    page.on('console', (m) => {
        // Our own reading of the canvases back makes Chromium suggest a readback-friendly canvas.
        if (m.text().startsWith('Canvas2D: Multiple readback operations'))
            return;
        if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning')
            problems.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    return problems;
}

// A page (of `context`, else of the browser's default one) with the instrument in it (`instrument`:
// its options, or false for none), whose console errors and warnings are kept in `problems`. In a
// window of its own (`ownWindow`), it runs beside others: a tab behind another is not drawn.
async function openPage(browser, { context, view, ownWindow = false, instrument = {} } = {}) {
    const page = await (context || browser).newPage(ownWindow ? { type: 'window' } : undefined);
    if (view)
        await page.setViewport(view);
    if (instrument)
        await page.evaluateOnNewDocument(instrumentPage, instrument);
    return { page, problems: keepProblems(page) };
}

const firstFrame = (page, timeoutMs = 10000) =>
    waitFor('the first frame', () => page.evaluate(() => window.selkaActivity && window.selkaActivity.firstFrame), timeoutMs);

// The pixels of a rectangle of a canvas, 0x00RRGGBB each; null without the canvas.
const pixels = (page, selector, r) => page.evaluate((selector, r) => {
    const canvas = document.querySelector(selector);
    if (!canvas)
        return null;
    const data = canvas.getContext('2d').getImageData(r.x, r.y, r.width, r.height).data;
    const out = [];
    for (let i = 0; i < data.length; i += 4)
        out.push(data[i] << 16 | data[i + 1] << 8 | data[i + 2]);
    return out;
}, selector, r);
const same = (a, b) => a && b && a.length === b.length && a.every((v, i) => v === b[i]);
const count = (list, predicate) => list.reduce((n, v) => n + (predicate(v) ? 1 : 0), 0);
const whiteish = (p) => (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;

// What the scene shows where the road changes it, by `scenePixels(rectangle of the layout)`.
const sceneState = async (scenePixels) => ({
    hover: await scenePixels(scene.hoverLabel),
    remark: await scenePixels(scene.remark),
    board: await scenePixels(scene.board),
    ride: await scenePixels(scene.rideRow),
});

// An element's rectangle on the page, CSS pixels; null where it is not laid out.
const rect = (page, selector) => page.evaluate((selector) => {
    const e = document.querySelector(selector);
    if (!e)
        return null;
    const r = e.getBoundingClientRect();
    return r.width > 0 ? { x: r.left, y: r.top, width: r.width, height: r.height } : null;
}, selector);
const shown = (page, selector) => page.evaluate((selector) => {
    const e = document.querySelector(selector);
    return !!e && getComputedStyle(e).display !== 'none';
}, selector);

// An in-page window's title bar: its caption, whether it has its icon, its buttons and whether
// it is the active window.
const titleBar = (page, selector) => page.evaluate((selector) => {
    const frame = document.querySelector(selector);
    return {
        caption: frame.querySelector('.selka-caption').textContent,
        icon: !!frame.querySelector('img.selka-icon'),
        buttons: [...frame.querySelectorAll('.selka-button')].map((b) => b.getAttribute('aria-label')),
        active: frame.classList.contains('selka-active'),
    };
}, selector);
// The message box's caption and buttons, and whether a veil covers the rest.
const dialogBar = (page) => page.evaluate(() => {
    const d = document.querySelector('.selka-dialog');
    return {
        caption: d.querySelector('.selka-caption').textContent,
        buttons: [...d.querySelectorAll('.selka-button')].map((b) => b.getAttribute('aria-label')),
        veil: !!document.querySelector('.selka-veil'),
    };
});
// The end screen, with its text, is there.
const demoEnded = (page) => page.evaluate(() => {
    const e = document.querySelector('.selka-end');
    return e && e.textContent.includes('The demo has ended.');
});

// A screenshot's pixels, 0x00RRGGBB each: the PNG that Chromium writes (8 bits a channel, RGB or
// RGBA, not interlaced) decoded.
function decodePng(png) {
    const buf = Buffer.from(png);
    let width = 0, height = 0, channels = 0;
    const data = [];
    for (let at = 8; at < buf.length;) {
        const length = buf.readUInt32BE(at);
        const type = buf.toString('ascii', at + 4, at + 8);
        const body = buf.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            channels = { 2: 3, 6: 4 }[body[9]];
            if (body[8] !== 8 || !channels || body[12] !== 0)
                throw new Error('a PNG this test cannot read');
        } else if (type === 'IDAT') {
            data.push(body);
        }
        at += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const out = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; ++i) {
            const a = i >= channels ? out[y * stride + i - channels] : 0;
            const b = y > 0 ? out[(y - 1) * stride + i] : 0;
            const c = i >= channels && y > 0 ? out[(y - 1) * stride + i - channels] : 0;
            const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
            const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
            out[y * stride + i] = (line[i] + predicted) & 0xFF;
        }
    }
    const at = (x, y) => {
        const i = y * stride + x * channels;
        return out[i] << 16 | out[i + 1] << 8 | out[i + 2];
    };
    // The pixels of a rectangle, row by row.
    const region = (r) => {
        const list = [];
        for (let y = r.y; y < r.y + r.height; ++y)
            for (let x = r.x; x < r.x + r.width; ++x)
                list.push(at(x, y));
        return list;
    };
    return { width, height, channels, at, region };
}

// Runs `main` and ends the process with its status: 0, or 1 after printing what failed.
function run(main) {
    main().then(() => process.exit(0), (e) => {
        console.error(e instanceof Failure ? `not ok - ${e.message}` : e);
        process.exit(1);
    });
}

module.exports = {
    scene, inventoryBoard, inventoryClient, buttonFace, okFromBottom, sceneCanvas, inventoryFrame, inventoryCanvas,
    dialogCanvas, programScale, sleep, centre, atScale, Failure, check, ok, waitFor, which, serve, launch, keepProblems,
    openPage, firstFrame, pixels, same, count, whiteish, sceneState, rect, shown, titleBar, dialogBar, demoEnded,
    decodePng, run,
};
