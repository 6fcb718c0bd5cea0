// The page on a phone of device pixel ratio 2.625, upright (412 x 915 CSS pixels) and sideways
// (915 x 412): with a touch screen the scene fills the screen as far as its proportions allow,
// its pixels sharp blocks of device pixels; without one (as the page was before it magnified) it
// keeps a canvas pixel to a device pixel. Each plays the road (by taps, or by the mouse without
// a touch screen), measures the targets it taps in CSS pixels and checks that each tap or click
// lands on its object. Upright, a line suggests turning the screen, once. Prints the figures and
// keeps screenshots.
//
//   node phone_test.cjs SITE_DIR ARTEFACT_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const {
    scene, inventoryBoard, sceneCanvas, inventoryCanvas, dialogCanvas, programScale, sleep, atScale, check, ok, waitFor, serve,
    launch, openPage, firstFrame, shown, decodePng, run,
} = require('./page_harness.cjs');

const [siteDir, artefactDir] = process.argv.slice(2);
if (!siteDir || !artefactDir) {
    console.error('usage: node phone_test.cjs SITE_DIR ARTEFACT_DIR');
    process.exit(2);
}

const okSize = { width: 75, height: 23, fromBottom: 12 }; // centred in the message window

const upright = { width: 412, height: 915, deviceScaleFactor: 2.625 };
const sideways = { width: 915, height: 412, deviceScaleFactor: 2.625 };

// A rectangle of a canvas's layout at scale `s` on the page, CSS pixels.
function onPage(page, selector, r, s) {
    return page.evaluate((selector, r, s) => {
        const c = document.querySelector(selector);
        const box = c.getBoundingClientRect();
        const kx = box.width / c.width * s, ky = box.height / c.height * s;
        return { x: box.left + r.x * kx, y: box.top + r.y * ky, width: r.width * kx, height: r.height * ky };
    }, selector, r, s);
}

async function canvasPixels(page, selector, r) {
    return page.evaluate((selector, r) => {
        const data = document.querySelector(selector).getContext('2d').getImageData(r.x, r.y, r.width, r.height).data;
        const out = [];
        for (let i = 0; i < data.length; i += 4)
            out.push(data[i] << 16 | data[i + 1] << 8 | data[i + 2]);
        return out;
    }, selector, r);
}

const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
const size = (r) => `${r.width.toFixed(1)} x ${r.height.toFixed(1)}`;

// Taps (or clicks) `count` times at `where` (a fraction across and down `target`, CSS pixels),
// after checking that the point is on the screen and that nothing that takes input covers it.
async function press(page, touch, target, selector, what, { count = 1, where = [0.5, 0.5] } = {}) {
    const x = target.x + target.width * where[0], y = target.y + target.height * where[1];
    const seen = await page.evaluate((selector, x, y) => {
        const hit = document.elementFromPoint(x, y);
        return { inside: x >= 0 && y >= 0 && x < innerWidth && y < innerHeight, hit: hit === document.querySelector(selector) };
    }, selector, x, y);
    check(seen.inside && seen.hit, `${what} at (${x.toFixed(1)}, ${y.toFixed(1)}) is on the screen and uncovered`);
    if (!touch) {
        await page.mouse.click(x, y, { count });
        return;
    }
    for (let i = 0; i < count; ++i) {
        await page.touchscreen.tap(x, y);
        if (i + 1 < count)
            await sleep(60);
    }
}

// Every device pixel of the top-left 40 x 30 pixels of the layout on the screen is one of the
// nearest canvas pixels, unblended: the magnified scene stays sharp.
async function expectSharp(page, s, zoom) {
    const canvas = await canvasPixels(page, sceneCanvas, { x: 0, y: 0, width: 40 * s + 2, height: 30 * s + 2 });
    const stride = 40 * s + 2;
    const image = decodePng(await page.screenshot());
    let blended = 0, total = 0;
    for (let y = 0; y < Math.floor(30 * s * zoom); ++y)
        for (let x = 0; x < Math.floor(40 * s * zoom); ++x) {
            const cx = Math.floor((x + 0.5) / zoom), cy = Math.floor((y + 0.5) / zoom);
            const p = image.at(x, y);
            let found = false;
            for (let dy = -1; dy <= 1 && !found; ++dy)
                for (let dx = -1; dx <= 1 && !found; ++dx) {
                    const u = cx + dx, v = cy + dy;
                    found = u >= 0 && v >= 0 && canvas[v * stride + u] === p;
                }
            blended += found ? 0 : 1;
            ++total;
        }
    check(blended === 0, `the magnified scene is sharp: ${blended} of ${total} device pixels are blends`);
    return image.width;
}

// Plays the road on `view`, by touch or by the mouse; returns the scene's size and each target's,
// CSS pixels.
async function playRoad(browser, base, name, view, touch) {
    const { page, problems } = await openPage(browser, { view: { ...view, isMobile: touch, hasTouch: touch }, ownWindow: true });
    const shot = (step) => page.screenshot({ path: path.join(artefactDir, `phone-${name}-${step}.png`) });
    await page.goto(base);
    await firstFrame(page);
    const s = programScale(view);
    const figures = {};
    const geometry = await page.evaluate((selector) => {
        const c = document.querySelector(selector);
        const r = c.getBoundingClientRect();
        return { cssPerPixel: r.width / c.width, ratio: devicePixelRatio, pixelated: getComputedStyle(c).imageRendering };
    }, sceneCanvas);
    const zoom = geometry.cssPerPixel * geometry.ratio;
    figures.scene = { width: 640 * s * geometry.cssPerPixel, height: 480 * s * geometry.cssPerPixel };
    if (touch) {
        const fill = Math.min(view.width / 640, view.height / 480);
        check(Math.abs(figures.scene.width / 640 - fill) * 640 <= 1,
              `${name}: the scene fills the screen as far as it can (${size(figures.scene)})`);
        check(geometry.pixelated === 'pixelated', `${name}: the magnified canvas is sampled by nearest neighbour`);
        const shotWidth = await expectSharp(page, s, zoom);
        check(shotWidth === Math.round(view.width * view.deviceScaleFactor), `${name}: screenshots have the device's pixels (${shotWidth})`);
    } else {
        check(Math.abs(zoom - 1) < 1e-3, `${name}: without a touch screen a canvas pixel is a device pixel (${zoom})`);
    }
    const turnNote = await page.evaluate(() => {
        const e = document.querySelector('.selka-turn');
        return e ? { text: e.textContent, input: getComputedStyle(e).pointerEvents } : null;
    });
    if (touch && view.height > view.width)
        check(turnNote && turnNote.input === 'none', `${name}: a line suggests turning the screen, and takes no input (${JSON.stringify(turnNote)})`);
    else
        check(!turnNote, `${name}: no suggestion to turn the screen (${JSON.stringify(turnNote)})`);
    await shot('start');

    const before = {
        remark: await canvasPixels(page, sceneCanvas, atScale(scene.remark, s)),
        board: await canvasPixels(page, sceneCanvas, atScale(scene.board, s)),
        ride: await canvasPixels(page, sceneCanvas, atScale(scene.rideRow, s)),
    };
    figures.board = await onPage(page, sceneCanvas, scene.board, s);
    // Near the board's lower right corner: a mapping that missed the magnification lands elsewhere.
    await press(page, touch, figures.board, sceneCanvas, `${name}: the board`, { where: [0.85, 0.8] });
    await waitFor(`${name}: the remark`, async () => !same(await canvasPixels(page, sceneCanvas, atScale(scene.remark, s)), before.remark));
    await sleep(600);
    await press(page, touch, figures.board, sceneCanvas, `${name}: the board`, { count: 2, where: [0.15, 0.2] });
    await waitFor(`${name}: the board to go`, async () => !same(await canvasPixels(page, sceneCanvas, atScale(scene.board, s)), before.board));

    figures.inventoryLabel = await onPage(page, sceneCanvas, scene.inventoryLabel, s);
    await press(page, touch, figures.inventoryLabel, sceneCanvas, `${name}: "Inventory"`);
    await waitFor(`${name}: the inventory`, () => shown(page, '.selka-window[data-window="1"]'));
    await sleep(100);
    await shot('inventory');
    figures.inventoryBoard = await onPage(page, inventoryCanvas, inventoryBoard, s);
    await press(page, touch, figures.inventoryBoard, inventoryCanvas, `${name}: the board in the inventory`);
    await waitFor(`${name}: the ride`, async () => !same(await canvasPixels(page, sceneCanvas, atScale(scene.rideRow, s)), before.ride));

    await waitFor(`${name}: the message`, () => shown(page, '.selka-dialog'), 8000);
    await sleep(100);
    await shot('message');
    const box = await page.evaluate((selector) => [document.querySelector(selector).width, document.querySelector(selector).height], dialogCanvas);
    const okRect = {
        x: (box[0] / s - okSize.width) / 2, y: box[1] / s - okSize.fromBottom - okSize.height,
        width: okSize.width, height: okSize.height,
    };
    figures.ok = await onPage(page, dialogCanvas, okRect, s);
    figures.message = await onPage(page, dialogCanvas, { x: 0, y: 0, width: box[0] / s, height: box[1] / s }, s);
    figures.messageWindow = await page.evaluate(() => {
        const r = document.querySelector('.selka-dialog').getBoundingClientRect();
        return { width: r.width, height: r.height };
    });
    await press(page, touch, figures.ok, dialogCanvas, `${name}: OK`, { where: [0.9, 0.8] });
    await waitFor(`${name}: the end screen`, () => page.evaluate(() => !!document.querySelector('.selka-end')));
    await shot('end');
    check(problems.length === 0, problems.join('\n'));
    await page.close();
    ok(`${name}: the road by ${touch ? 'taps' : 'the mouse'}; every ${touch ? 'tap' : 'click'} landed on its object`);
    return figures;
}

// The suggestion comes once: turned sideways it goes, and turned upright again it stays away.
async function turnOnce(browser, base) {
    const { page, problems } = await openPage(browser, { view: { ...upright, isMobile: true, hasTouch: true }, ownWindow: true });
    await page.goto(base);
    await firstFrame(page);
    const note = () => page.evaluate(() => !!document.querySelector('.selka-turn'));
    check(await note(), 'upright: the suggestion to turn is there');
    await page.setViewport({ ...sideways, isMobile: true, hasTouch: true });
    await waitFor('the suggestion to go when turned', async () => !(await note()));
    await page.setViewport({ ...upright, isMobile: true, hasTouch: true });
    await sleep(300);
    check(!(await note()), 'upright again: the suggestion does not come back');
    check(problems.length === 0, problems.join('\n'));
    await page.close();
    ok('the suggestion to turn the screen comes once and goes when the screen is turned');
}

// A screen that becomes a touch screen while the page is open (a convertible folded) magnifies
// the scene then, and stops when it is a mouse's again.
async function touchArrives(browser, base) {
    const { page, problems } = await openPage(browser, { view: upright, ownWindow: true });
    await page.goto(base);
    await firstFrame(page);
    const zoomed = () => page.evaluate(() => document.documentElement.classList.contains('selka-zoomed'));
    check(!(await zoomed()), 'with a mouse the scene is not magnified');
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await waitFor('the scene to be magnified once the screen takes touch', zoomed);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    await waitFor('the magnification to go with the touch screen', async () => !(await zoomed()));
    check(problems.length === 0, problems.join('\n'));
    await page.close();
    ok('a touch screen that comes or goes with the page open changes the magnification');
}

async function main() {
    fs.mkdirSync(artefactDir, { recursive: true });
    for (const f of fs.readdirSync(artefactDir))
        if (f.startsWith('phone-'))
            fs.rmSync(path.join(artefactDir, f));
    const server = serve(siteDir);
    const port = await server.start();
    const base = `http://127.0.0.1:${port}/`;
    const browser = await launch();
    try {
        const runs = [
            ['upright', 'upright-without-touch', upright],
            ['sideways', 'sideways-without-touch', sideways],
        ];
        const results = await Promise.all(runs.flatMap(([name, plain, view]) => [
            playRoad(browser, base, plain, view, false), playRoad(browser, base, name, view, true)]));
        await turnOnce(browser, base);
        await touchArrives(browser, base);
        console.log('CSS pixels at ratio 2.625: without a touch screen (before) -> with one (now)');
        const rows = [['scene', 'scene'], ['the surfboard', 'board'], ['"Inventory"', 'inventoryLabel'],
                      ['the board in the inventory', 'inventoryBoard'], ['the message window', 'messageWindow'],
                      ["the message's client area", 'message'], ['OK', 'ok']];
        runs.forEach(([name], i) => {
            const [plain, now] = [results[2 * i], results[2 * i + 1]];
            for (const [label, key] of rows)
                console.log(`  ${name.padEnd(8)} ${label.padEnd(33)} ${size(plain[key]).padStart(13)} -> ${size(now[key])}`);
        });
        const [plain, now] = [results[0], results[1]];
        check(now.board.width >= 1.5 * plain.board.width && now.board.height >= 1.5 * plain.board.height,
              `upright the surfboard is at least 1.5 times larger each way (${size(plain.board)} -> ${size(now.board)})`);
        ok(`upright the surfboard grew from ${size(plain.board)} to ${size(now.board)} CSS pixels`);
        console.log('phone test: all checks passed');
    } finally {
        await browser.close();
        await server.stop();
    }
}

run(main);
