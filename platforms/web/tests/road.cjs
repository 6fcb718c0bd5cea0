// The road of the demo played in one browser engine through a small driver of its own: Chromium
// or Firefox through puppeteer, WebKitGTK through its WebDriver. The same steps and checks for
// every engine: the first frame at the viewport's size and the page's scale, the hover label, a
// remark and its clearing 2 s later, the idle page, the pick-up by a double click, the inventory,
// the ride, the message 5 s after it and its modality, OK and the end screen, the same with taps
// where the engine makes touch input, and the scene at a device pixel ratio of 2. It measures
// where the texts " Surfboard", " It's a surf board" and the message start and end, which must be
// the same in every engine, and keeps a screenshot of each step.
//
//   node road.cjs ENGINE SITE_DIR ARTEFACT_DIR       ENGINE: chromium, firefox or webkit
//
// The browsers: $SELKA_CHROMIUM or `chromium`, $SELKA_FIREFOX or `firefox-esr`, and for WebKit
// `WebKitWebDriver` on PATH with MiniBrowser ($SELKA_MINIBROWSER) on the X display in $DISPLAY.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const {
    scene, inventoryBoard, inventoryClient, buttonFace, okFromBottom, sceneCanvas, inventoryFrame, inventoryCanvas,
    dialogCanvas, programScale, sleep, centre, atScale, check, ok, waitFor, which, serve, launch, openPage, firstFrame, pixels,
    same, count, whiteish, sceneState, rect, shown, titleBar, dialogBar, demoEnded, run,
} = require('./page_harness.cjs');

const viewport = { width: 1024, height: 768 };

// Where the texts' ink starts and ends, pixels of the layout from the left of their label (or of
// the message window's client area) at scale 1, with the page's faces. Each engine must start
// each text at `start` and end it at `end` or one pixel further.
const textInk = {
    surfboard: { start: 4, end: 66 },
    remark: { start: 3, end: 69 },
    message: { start: 15, end: 227 },
};

const skip = (what, why) => console.log(`skip - ${what}: ${why}`);

// --- Drivers: each opens a page at a device pixel ratio and offers the same few operations. ---
//   goto(url), evaluate(fn, ...args), move(x, y), click(x, y), doubleClick(x, y), press(key),
//   tap(x, y) where `touch` is true (else `touch` is the reason why not), screenshot(file), close();
//   `problems` holds what the browser's console reported where `console` is true (else the reason)

async function puppeteerEngine(name, ratio) {
    let browser;
    if (name === 'chromium') {
        browser = await launch();
    } else {
        const puppeteer = require('puppeteer-core');
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), `selka-${name}-`));
        browser = await puppeteer.launch({
            browser: 'firefox',
            executablePath: process.env.SELKA_FIREFOX || which('firefox-esr') || which('firefox'),
            headless: true, userDataDir: profile,
        });
        const close = browser.close.bind(browser);
        browser.close = async () => {
            await close();
            fs.rmSync(profile, { recursive: true, force: true });
        };
    }
    // The server puts the instrument into the page, as for every engine.
    const { page, problems } = await openPage(browser, { view: { ...viewport, deviceScaleFactor: ratio }, instrument: false });
    return {
        name, ratio, problems,
        touch: true, console: true,
        goto: (url) => page.goto(url),
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        move: (x, y) => page.mouse.move(x, y),
        click: (x, y) => page.mouse.click(x, y),
        doubleClick: (x, y) => page.mouse.click(x, y, { count: 2 }),
        press: (key) => page.keyboard.press(key),
        tap: (x, y) => page.touchscreen.tap(x, y),
        screenshot: (file) => page.screenshot({ path: file }),
        close: () => browser.close(),
    };
}

// Plain W3C WebDriver over HTTP, as WebKitWebDriver speaks it.
function webDriverClient(port) {
    return (method, route, body) => new Promise((resolve, reject) => {
        const data = body === undefined ? undefined : JSON.stringify(body);
        const req = http.request({ host: '127.0.0.1', port, method, path: route,
                                   headers: data ? { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(data) } : {} }, (res) => {
            let text = '';
            res.on('data', (chunk) => { text += chunk; });
            res.on('end', () => {
                let reply;
                try {
                    reply = JSON.parse(text);
                } catch (e) {
                    reject(new Error(`WebDriver ${method} ${route}: ${text}`));
                    return;
                }
                if (res.statusCode !== 200)
                    reject(new Error(`WebDriver ${method} ${route}: ${reply.value && reply.value.message || text}`));
                else
                    resolve(reply.value);
            });
        });
        req.on('error', reject);
        req.end(data);
    });
}

function freePort() {
    return new Promise((resolve) => {
        const s = http.createServer().listen(0, '127.0.0.1', () => {
            const port = s.address().port;
            s.close(() => resolve(port));
        });
    });
}

async function webkitEngine(ratio) {
    if (!Number.isInteger(ratio))
        throw new Error('WebKitGTK scales by whole numbers only');
    const port = await freePort();
    const driver = spawn(which('WebKitWebDriver') || 'WebKitWebDriver', [`--port=${port}`], {
        env: { ...process.env, GDK_SCALE: String(ratio), GDK_DPI_SCALE: '1' },
        stdio: ['ignore', 'ignore', 'pipe'], detached: true,
    });
    let driverLog = '';
    driver.stderr.on('data', (d) => { driverLog += d; });
    const send = webDriverClient(port);
    const binary = process.env.SELKA_MINIBROWSER || ['/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
                                                     '/usr/libexec/webkit2gtk-4.1/MiniBrowser'].find((f) => fs.existsSync(f));
    let session;
    try {
        await waitFor('WebKitWebDriver', () => send('GET', '/status').then((v) => v.ready, () => false), 10000);
        session = await send('POST', '/session', {
            capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation'] } } },
        });
    } catch (err) {
        try {
            process.kill(-driver.pid, 'SIGTERM');
        } catch (e) {
            // already gone
        }
        throw new Error(`${err.message}\n${driverLog}`);
    }
    const s = `/session/${session.sessionId}`;
    await send('POST', `${s}/timeouts`, { script: 30000, pageLoad: 30000 });
    // The window's size for a viewport of `viewport` CSS pixels: what its bars take, added.
    const inner = async () => send('POST', `${s}/execute/sync`, { script: 'return [innerWidth, innerHeight];', args: [] });
    await send('POST', `${s}/window/rect`, { width: viewport.width, height: viewport.height });
    const [w, h] = await inner();
    await send('POST', `${s}/window/rect`, { width: 2 * viewport.width - w, height: 2 * viewport.height - h });
    const pointer = (actions) => send('POST', `${s}/actions`, {
        actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
    const at = (x, y) => ({ type: 'pointerMove', duration: 0, origin: 'viewport', x: Math.round(x), y: Math.round(y) });
    const press = [{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }];
    return {
        name: 'webkit', ratio, problems: [],
        touch: '"touch" pointer actions reach the page as pointerType "mouse", with no touchstart',
        console: 'WebDriver has no log of it; the errors and console calls of the page\'s scripts are checked',
        goto: (url) => send('POST', `${s}/url`, { url }),
        evaluate: (fn, ...args) => send('POST', `${s}/execute/sync`, { script: `return (${fn}).apply(null, arguments);`, args }),
        move: (x, y) => pointer([at(x, y)]),
        click: (x, y) => pointer([at(x, y), ...press]),
        doubleClick: (x, y) => pointer([at(x, y), ...press, { type: 'pause', duration: 60 }, ...press]),
        press: (key) => send('POST', `${s}/actions`, {
            actions: [{ type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: key }, { type: 'keyUp', value: key }] }],
        }),
        tap: null,
        screenshot: async (file) => fs.writeFileSync(file, Buffer.from(await send('GET', `${s}/screenshot`), 'base64')),
        close: async () => {
            await send('DELETE', s).catch(() => {});
            try {
                process.kill(-driver.pid, 'SIGTERM');
            } catch (e) {
                // already gone
            }
        },
    };
}

const openEngine = (name, ratio) => name === 'webkit' ? webkitEngine(ratio) : puppeteerEngine(name, ratio);

// --- The road's helpers, in terms of a driver. ---

const activity = (e) => e.evaluate(() => {
    const a = window.selkaActivity;
    return a ? { timeouts: a.timeouts, intervals: a.intervals, frames: a.frames, firstFrame: a.firstFrame, problems: a.problems.slice() } : null;
});

// The columns of `r` (pixels of a canvas) where `after` differs from `before`: the text's ink.
function inkColumns(before, after, width) {
    let first = Infinity, last = -1;
    after.forEach((p, i) => {
        if (p !== before[i]) {
            first = Math.min(first, i % width);
            last = Math.max(last, i % width);
        }
    });
    return last < 0 ? null : { start: first, end: last + 1 };
}

// The page's scale: the device pixel ratio rounded, at most what fits the picture, at least 1.
const scaleOf = (ratio) => programScale({ ...viewport, deviceScaleFactor: ratio });

// Where a point of a canvas's layout is on the page, CSS pixels: the middle of its device pixels.
const onPage = (e, selector, p, s) => e.evaluate((selector, p, s) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { x: r.left + (p.x * s + s / 2) / devicePixelRatio, y: r.top + (p.y * s + s / 2) / devicePixelRatio };
}, selector, p, s);

function Road(e, artefactDir, prefix) {
    let step = 0;
    this.shot = (name) => e.screenshot(path.join(artefactDir, `ratio${e.ratio}-${prefix}${String(++step).padStart(2, '0')}-${name}.png`));
}

// Fails on anything the page or the browser reported as an error or a warning.
async function noProblems(e) {
    const a = await activity(e);
    const all = [...e.problems, ...(a ? a.problems : [])];
    check(all.length === 0, all.join('\n'));
}

// The road by mouse: what it checks is listed at the top of this file.
async function playByMouse(e, url, artefactDir, measured) {
    const road = new Road(e, artefactDir, 'mouse-');
    const s = scaleOf(e.ratio);
    const at = (r) => atScale(r, s);
    const scenePixels = (r) => pixels(e, sceneCanvas, at(r));
    // Input in CSS pixels at a point of the scene's layout.
    const css = (p) => ({ x: (p.x * s + s / 2) / e.ratio, y: (p.y * s + s / 2) / e.ratio });
    const click = (p) => e.click(css(p).x, css(p).y);

    await e.goto(url);
    const frameAt = await firstFrame(e, 15000);
    await road.shot('scene');
    const size = await e.evaluate((c) => {
        const canvas = document.querySelector(c);
        return [canvas.width, canvas.height, Math.floor(innerWidth * devicePixelRatio), Math.floor(innerHeight * devicePixelRatio), devicePixelRatio];
    }, sceneCanvas);
    check(size[4] === e.ratio, `the page runs at ratio ${e.ratio} (${size[4]})`);
    check(size[0] === size[2] && size[1] === size[3], `the scene fills the viewport (${size})`);
    check((await scenePixels({ x: scene.width + 2, y: scene.height + 2, width: 8, height: 8 })).every((p) => p === buttonFace),
          'the scene beyond the picture is the button face');
    // The picture at the scale: every pixel of the background's corner an s x s square.
    const corner = await pixels(e, sceneCanvas, { x: 0, y: 0, width: 40 * s, height: 30 * s });
    check(corner.every((p, i) => p === corner[(Math.floor(i / (40 * s)) - Math.floor(i / (40 * s)) % s) * 40 * s + (i % (40 * s)) - (i % (40 * s)) % s]),
          `the picture is drawn at scale ${s}`);
    ok(`ratio ${e.ratio}: the scene fills the viewport at scale ${s}, first frame ${frameAt.toFixed(0)} ms after navigation`);

    const initial = await sceneState(scenePixels);

    // Hovering the board names it in the hover label.
    await e.move(css(centre(scene.board)).x, css(centre(scene.board)).y);
    const hover = await waitFor('the hover label', async () => {
        const now = await scenePixels(scene.hoverLabel);
        return !same(now, initial.hover) && now;
    });
    check(count(hover, whiteish) > 20 * s * s, 'the hover label is drawn in white');
    measured.surfboard = inkColumns(initial.hover, hover, scene.hoverLabel.width * s);
    await road.shot('hover');
    ok('hovering the board names it in the hover label');

    // A click on the water gives the remark, cleared 2 s later; pointing at the water clears the
    // hover label.
    await e.move(css(scene.water).x, css(scene.water).y);
    const clickedAt = Date.now();
    await click(scene.water);
    const remark = await waitFor('the remark', async () => {
        const now = await scenePixels(scene.remark);
        return !same(now, initial.remark) && now;
    });
    check(count(remark, whiteish) > 20 * s * s, 'the remark is drawn in white');
    check(same(await scenePixels(scene.hoverLabel), initial.hover), 'pointing at the water clears the hover label');
    await road.shot('remark');
    await waitFor('the remark to clear', async () => same(await scenePixels(scene.remark), initial.remark), 4000);
    const clearedAfter = Date.now() - clickedAt;
    check(clearedAfter >= 1900 && clearedAfter <= 2800, `the remark clears after 2 s (${clearedAfter} ms)`);
    ok(`a click on the water gives the remark, cleared after ${clearedAfter} ms`);

    // Idle: with the remark's timer run out, no timer or animation frame fires.
    if (e.ratio === 1) {
        await sleep(200);
        const before = await activity(e);
        await sleep(5000);
        const after = await activity(e);
        const fired = ['timeouts', 'intervals', 'frames'].map((k) => `${k} ${after[k] - before[k]}`);
        check(['timeouts', 'intervals', 'frames'].every((k) => after[k] === before[k]), `nothing fires while idle (${fired})`);
        ok(`idle for 5 s: ${fired.join(', ')}`);
    }

    // A double click takes the board, and its click gives the remark.
    await e.doubleClick(css(centre(scene.board)).x, css(centre(scene.board)).y);
    await waitFor('the board to go', async () => !same(await scenePixels(scene.board), initial.board));
    const boardRemark = await waitFor('the board remark', async () => {
        const now = await scenePixels(scene.remark);
        return !same(now, initial.remark) && now;
    });
    measured.remark = inkColumns(initial.remark, boardRemark, scene.remark.width * s);
    await road.shot('board-taken');
    ok('a double click takes the board, with its remark');

    // A click on "Inventory" opens the in-page window with the board.
    await click(centre(scene.inventoryLabel));
    await waitFor('the inventory window', () => shown(e, inventoryFrame));
    const title = await titleBar(e, inventoryFrame);
    check(title.caption === 'Inventory' && title.icon && title.active, `the inventory is active, with its icon and title (${JSON.stringify(title)})`);
    check(title.buttons.join() === 'Minimize,Maximize,Close', `the inventory has its buttons (${title.buttons})`);
    const inventorySize = await e.evaluate((c) => [document.querySelector(c).width, document.querySelector(c).height], inventoryCanvas);
    check(inventorySize.join() === [s * inventoryClient.width, s * inventoryClient.height].join(), `the inventory's client area is ${inventorySize}`);
    check(count(await pixels(e, inventoryCanvas, atScale(inventoryBoard, s)), (p) => p !== buttonFace) > 1000 * s * s, 'the board is in the inventory');
    await road.shot('inventory');
    ok('a click on "Inventory" opens the in-page window with the board');
    if (e.ratio !== 1) {
        await noProblems(e);
        return;
    }

    // A click on the board in the inventory starts the ride.
    const boardInInventory = await onPage(e, inventoryCanvas, centre(inventoryBoard), s);
    await e.click(boardInInventory.x, boardInInventory.y);
    const rideAt = Date.now();
    await waitFor('the ride', async () => !same(await scenePixels(scene.rideRow), initial.ride));
    await sleep(300);
    await road.shot('ride');
    const before = await scenePixels(scene.rideRow);
    await sleep(300);
    check(!same(await scenePixels(scene.rideRow), before), 'the ride goes on');
    ok('a click on the board in the inventory starts the ride');

    // The message comes 5 s after the click, in a modal window.
    await waitFor('the message', () => shown(e, '.selka-dialog'), 8000);
    const messageAfter = Date.now() - rideAt;
    check(messageAfter >= 4900 && messageAfter <= 5800, `the message comes about 5.1 s after the click (${messageAfter} ms)`);
    const dialog = await dialogBar(e);
    check(dialog.caption === 'Selka' && dialog.buttons.join() === 'Close' && dialog.veil, `the message is a modal window titled Selka (${JSON.stringify(dialog)})`);
    const box = await e.evaluate((c) => [document.querySelector(c).width, document.querySelector(c).height], dialogCanvas);
    // The message's text: what is not the button face above OK's row, columns from the client
    // area's left.
    const textArea = { x: 0, y: 0, width: box[0], height: box[1] - Math.ceil((12 + 23 + 4) * s) };
    await road.shot('message');
    const textPixels = await pixels(e, dialogCanvas, textArea);
    check(count(textPixels, (p) => p !== buttonFace) > 200 * s * s, `the message window shows its text (${JSON.stringify(textArea)})`);
    measured.message = inkColumns(textPixels.map(() => buttonFace), textPixels, box[0]);
    measured.messageWidth = box[0];

    const remarkBefore = await scenePixels(scene.remark);
    await click(scene.water);
    await e.press('a');
    await sleep(300);
    check(same(await scenePixels(scene.remark), remarkBefore), 'no event reaches the demo while the message is up');
    check(await shown(e, '.selka-dialog'), 'the message stays up');
    ok(`the message comes ${messageAfter} ms after the click, modal`);

    // OK ends the demo: the end screen, whose link takes no click at once, then plays again.
    const okAt = await onPage(e, dialogCanvas, { x: box[0] / s / 2, y: box[1] / s - okFromBottom }, s);
    await e.evaluate(() => { window.selkaSamePage = true; });
    await e.click(okAt.x, okAt.y);
    const okAfter = Date.now();
    await waitFor('the end screen', () => demoEnded(e));
    check(await e.evaluate(() => document.querySelectorAll('canvas, .selka-window').length === 0), 'no window is left');
    const link = centre(await rect(e, '.selka-end a'));
    await e.click(link.x, link.y);
    const early = Date.now() - okAfter;
    await sleep(300);
    if (early < 400)
        check(await e.evaluate(() => window.selkaSamePage === true), `a click on "Play again" ${early} ms after OK does nothing`);
    else
        skip('a click on "Play again" right after OK', `the driver took ${early} ms to make it`);
    await road.shot('end');
    await waitFor('the end screen to take input', () => e.evaluate(() => document.querySelector('.selka-end').classList.contains('selka-ready')), 2000);
    await e.click(link.x, link.y);
    // (While the page is being replaced, a driver may fail to run a script in it.)
    await waitFor('the page to play again', () => e.evaluate(() => !window.selkaSamePage && !!window.selkaActivity && window.selkaActivity.firstFrame > 0)
        .catch(() => false), 15000);
    ok(`OK shows the end screen; its link takes no click at once (${early} ms), then plays again`);
    await noProblems(e);
}

// The road by taps alone: a tap on the board names it and gives its remark, a double tap takes
// it, a tap on "Inventory" opens the inventory, a tap on its board starts the ride, and a tap on
// the message's OK ends the demo; the end screen then stays.
async function playByTouch(e, url, artefactDir) {
    const road = new Road(e, artefactDir, 'touch-');
    const s = scaleOf(e.ratio);
    const at = (r) => atScale(r, s);
    const scenePixels = (r) => pixels(e, sceneCanvas, at(r));
    const tap = async (selector, p, what) => {
        const where = await onPage(e, selector, p, s);
        check(await e.evaluate((selector, where) => document.elementFromPoint(where.x, where.y) === document.querySelector(selector), selector, where),
              `${what} can be tapped: nothing covers it`);
        await e.tap(where.x, where.y);
    };
    await e.goto(url);
    await firstFrame(e, 15000);
    const initial = await sceneState(scenePixels);
    const pointerTypes = await e.evaluate(() => {
        window.selkaSeen = [];
        for (const kind of ['pointerdown', 'touchstart'])
            addEventListener(kind, (ev) => window.selkaSeen.push(ev.type + ':' + (ev.pointerType || '')), true);
        return true;
    });
    check(pointerTypes, 'the page listens');
    await tap(sceneCanvas, centre(scene.board), 'the board');
    await waitFor('the hover label', async () => !same(await scenePixels(scene.hoverLabel), initial.hover));
    await waitFor('the remark', async () => !same(await scenePixels(scene.remark), initial.remark));
    const seen = await e.evaluate(() => window.selkaSeen);
    check(seen.includes('pointerdown:touch') && seen.includes('touchstart:'), `the tap reaches the page as touch (${seen})`);
    await road.shot('tap-names-the-board');
    ok('a tap on the board names it and gives its remark');

    await sleep(600); // the next tap is no double tap with the one above
    await tap(sceneCanvas, centre(scene.board), 'the board');
    await tap(sceneCanvas, centre(scene.board), 'the board, again');
    await waitFor('the board to go', async () => !same(await scenePixels(scene.board), initial.board));
    const still = await e.evaluate(() => ({
        zoom: visualViewport.scale, scrolled: scrollX + scrollY, selected: String(getSelection()),
    }));
    check(still.zoom === 1 && still.scrolled === 0 && still.selected === '', `the double tap neither zooms, scrolls nor selects (${JSON.stringify(still)})`);
    ok('a double tap takes the board');

    await tap(sceneCanvas, centre(scene.inventoryLabel), '"Inventory"');
    await waitFor('the inventory window', () => shown(e, inventoryFrame));
    await tap(inventoryCanvas, centre(inventoryBoard), 'the board in the inventory');
    const rideAt = Date.now();
    await waitFor('the ride', async () => !same(await scenePixels(scene.rideRow), initial.ride));
    await road.shot('ride');
    ok('taps on "Inventory" and on the board in it start the ride');

    await waitFor('the message', () => shown(e, '.selka-dialog'), 8000);
    const messageAfter = Date.now() - rideAt;
    check(messageAfter >= 4900 && messageAfter <= 5800, `the message comes about 5.1 s after the tap (${messageAfter} ms)`);
    await road.shot('message');
    const box = await e.evaluate((c) => [document.querySelector(c).width, document.querySelector(c).height], dialogCanvas);
    await e.evaluate(() => { window.selkaSamePage = true; });
    await tap(dialogCanvas, { x: box[0] / s / 2, y: box[1] / s - okFromBottom }, 'OK');
    await waitFor('the end screen', () => e.evaluate(() => !!document.querySelector('.selka-end')));
    await sleep(1000);
    const end = await e.evaluate(() => ({
        same: window.selkaSamePage === true,
        text: document.querySelector('.selka-end') && document.querySelector('.selka-end').textContent,
    }));
    check(end.same && end.text.includes('The demo has ended.'), `the end screen stays after the tap on OK (${JSON.stringify(end)})`);
    await road.shot('end');
    ok(`a tap on OK shows the end screen, still there 1 s later (message ${messageAfter} ms after the tap)`);
    await noProblems(e);
}

// At ratio 2 (device pixels, the labels only: that road stops at the inventory), within one
// device pixel of these at either end, half a CSS pixel.
const textInkAtTwo = {
    surfboard: { start: 7, end: 131 },
    remark: { start: 6, end: 138 },
};
function checkTextAtTwo(measured) {
    for (const [name, want] of Object.entries(textInkAtTwo)) {
        const got = measured[name];
        check(got && Math.abs(got.start - want.start) <= 1 && Math.abs(got.end - want.end) <= 1,
              `at ratio 2 the ${name} text's ink spans device columns ${got && got.start} to ${got && got.end}, not ${want.start} to ${want.end} within one`);
    }
    ok(`at ratio 2 the texts start and end within a device pixel of where they must: ${Object.entries(measured).map(([k, v]) => `${k} ${v.start}..${v.end}`).join(', ')}`);
}

// The texts start where `textInk` says and end there or one pixel further.
function checkText(measured) {
    const said = Object.entries(measured).map(([k, v]) => `${k} ${typeof v === 'object' ? `${v.start}..${v.end}` : v}`);
    console.log(`# text ink, columns: ${said.join(', ')}`);
    for (const [name, want] of Object.entries(textInk)) {
        const got = measured[name];
        check(got, `the ${name} text was measured`);
        check(got.start === want.start && got.end >= want.end && got.end <= want.end + 1,
              `the ${name} text's ink spans columns ${got.start} to ${got.end}, not ${want.start} to ${want.end} (or ${want.end + 1})`);
    }
    ok('the texts start and end where they must');
}

async function main() {
    const [engine, siteDir, artefactDir] = process.argv.slice(2);
    if (!['chromium', 'firefox', 'webkit'].includes(engine) || !siteDir || !artefactDir) {
        console.error('usage: node road.cjs chromium|firefox|webkit SITE_DIR ARTEFACT_DIR');
        process.exit(2);
    }
    fs.rmSync(artefactDir, { recursive: true, force: true }); // no picture of an older run
    fs.mkdirSync(artefactDir, { recursive: true });
    // The instrument before the program's script, keeping what the page reports too (WebDriver
    // does not tell); nothing kept between loads.
    const server = serve(siteDir, { instrument: { timers: true, problems: true }, noStore: true });
    const url = `http://127.0.0.1:${await server.start()}/`;
    let e = null;
    try {
        const measured = {};
        e = await openEngine(engine, 1);
        if (e.console !== true)
            skip('the browser\'s own console messages', e.console);
        await playByMouse(e, url, artefactDir, measured);
        checkText(measured);
        if (e.touch === true)
            await playByTouch(e, url, artefactDir);
        else
            skip('the road by touch', `${engine}'s driver cannot make touch input: ${e.touch}`);
        await e.close();
        e = await openEngine(engine, 2);
        const measured2 = {};
        await playByMouse(e, url, artefactDir, measured2);
        checkTextAtTwo(measured2);
        console.log(`${engine}: all checks passed`);
    } finally {
        if (e)
            await e.close().catch(() => {});
        await server.stop();
    }
}

if (require.main === module)
    run(main);
module.exports = { openEngine };
