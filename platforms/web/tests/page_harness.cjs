// What the phone, offline and first-frame checks of the web build share: a static server that can
// serve the site under a sub-path, change the folder it serves and stop and start again on the same
// port; the system's Chromium through puppeteer-core; checks, waits and a PNG reader.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

const types = {
    '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
};

// A static server on loopback of `server.root` under `prefix` (a path ending in "/"), with no
// caching headers, as the plainest static server would. `stop` closes it with its connections;
// `start` listens again on the same port.
function serve(root, prefix = '/') {
    const state = { root: path.resolve(root), requests: [] };
    const sockets = new Set();
    const server = http.createServer((req, res) => {
        const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
        state.requests.push(name);
        if (!name.startsWith(prefix)) {
            res.writeHead(404).end();
            return;
        }
        const rest = name.slice(prefix.length);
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
            res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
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

async function launch(extraArgs = []) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'selka-chromium-'));
    const args = [...extraArgs, '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync'];
    // Chromium's sandbox cannot start as root; for anyone else it stays on.
    if (process.getuid && process.getuid() === 0)
        args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: findChromium(),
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

// Notes, in the page, when the scene's canvas first receives pixels.
function noteFirstFrame() {
    const activity = { firstFrame: 0 };
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        const result = put.apply(this, args);
        if (!activity.firstFrame && this.canvas.classList.contains('selka-scene'))
            activity.firstFrame = performance.now();
        return result;
    };
    window.selkaActivity = activity;
}

// A page of its own (in a window of its own: a tab behind another is not drawn) whose console
// errors and warnings are kept in `problems`.
async function openPage(browser, view) {
    const page = await browser.newPage({ type: 'window' });
    if (view)
        await page.setViewport(view);
    await page.evaluateOnNewDocument(noteFirstFrame);
    const problems = [];
    page.on('console', (m) => {
        if (m.text().startsWith('Canvas2D: Multiple readback operations'))
            return;
        if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning')
            problems.push(`console ${m.type()}: ${m.text()}`);
    });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    return { page, problems };
}

const firstFrame = (page, timeoutMs = 10000) =>
    waitFor('the first frame', () => page.evaluate(() => window.selkaActivity && window.selkaActivity.firstFrame), timeoutMs);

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
    return { width, height, channels, at };
}

// Runs `main` and ends the process with its status: 0, or 1 after printing what failed.
function run(main) {
    main().then(() => process.exit(0), (e) => {
        console.error(e instanceof Failure ? `not ok - ${e.message}` : e);
        process.exit(1);
    });
}

module.exports = { sleep, Failure, check, ok, waitFor, serve, launch, openPage, firstFrame, decodePng, run };
