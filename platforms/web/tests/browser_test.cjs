// Plays the web build in the system's Chromium, headless, from the first frame to the end
// screen, then once more from its "Play again" link, and a third time to the message box, which
// the keyboard dismisses, and at a device pixel ratio of 2; compares the in-page windows' frames
// at ratios 1.5 and 2; and plays the road with taps alone on a tablet, on a phone upright and
// sideways, and on a phone turned during the ride and again while the message is up. It checks
// what the page shows at each step and keeps a screenshot of each.
//
//   node browser_test.cjs SITE_DIR ARTEFACT_DIR            the play-through
//   node browser_test.cjs SITE_DIR ARTEFACT_DIR --measure N   navigation to the first frame, N times
//
// The browser is $SELKA_CHROMIUM, else `chromium` on PATH. Page positions are those of the
// scene's layout; at a device pixel ratio of 1 they are CSS pixels and device pixels alike.
'use strict';

const fs = require('fs');
const path = require('path');
const harness = require('./page_harness.cjs');
const {
    scene, inventoryBoard, inventoryClient, buttonFace, okFromBottom, sceneCanvas, inventoryCanvas, dialogCanvas, sleep,
    centre, atScale, check, ok, waitFor, serve, launch, firstFrame, pixels, same, count, whiteish, sceneState, rect,
    shown, titleBar, dialogBar, demoEnded, decodePng, run,
} = harness;

const [siteDir, artefactDir, mode, modeCount] = process.argv.slice(2);
if (!siteDir || !artefactDir) {
    console.error('usage: node browser_test.cjs SITE_DIR ARTEFACT_DIR [--measure N]');
    process.exit(2);
}

const viewport = { width: 1024, height: 768, deviceScaleFactor: 1 };

const scenePixels = (page, r) => pixels(page, sceneCanvas, r);

// A page with the instrument in it, counting timers and animation frames too (page_harness.cjs),
// whose screenshots `shot` numbers and names, each with `prefix`.
async function openPage(browser, { view = viewport, prefix = '', ...options } = {}) {
    const { page, problems } = await harness.openPage(browser, { view, instrument: { timers: true }, ...options });
    let step = 0;
    const shot = async (name) => page.screenshot({
        path: path.join(artefactDir, `${prefix}${String(++step).padStart(2, '0')}-${name}.png`),
    });
    return { page, problems, shot };
}

const endScreenReady = (page) => waitFor('the end screen to take input', () => page.evaluate(() => {
    const e = document.querySelector('.selka-end');
    return e && e.classList.contains('selka-ready') && !e.inert;
}));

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

    const initial = await sceneState((r) => scenePixels(page, r));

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
    const title = await titleBar(page, frameSelector);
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
    const dialog = await dialogBar(page);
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
    await waitFor('the end screen', () => demoEnded(page));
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

    await endScreenReady(page);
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

// The bounding box of the pixels of `r` in `image` for which `predicate` holds.
function inkBox(image, r, predicate) {
    let left = Infinity, top = Infinity, right = -1, bottom = -1;
    for (let y = r.y; y < r.y + r.height; ++y)
        for (let x = r.x; x < r.x + r.width; ++x)
            if (predicate(image.at(x, y))) {
                left = Math.min(left, x), top = Math.min(top, y);
                right = Math.max(right, x + 1), bottom = Math.max(bottom, y + 1);
            }
    return right < 0 ? null : { x: left, y: top, width: right - left, height: bottom - top };
}

// A page rectangle in CSS pixels as the device pixels it covers.
const devicePixels = (r, ratio) => {
    const x = Math.round(r.x * ratio), y = Math.round(r.y * ratio);
    return { x, y, width: Math.round((r.x + r.width) * ratio) - x, height: Math.round((r.y + r.height) * ratio) - y };
};

// Where a point of the layout (pixels at 96 dpi) of a canvas is on the page, in CSS pixels: the
// middle of the square of device pixels it becomes at `scale`.
async function onPage(page, selector, point, scale) {
    return page.evaluate((selector, p, scale) => {
        const canvas = document.querySelector(selector);
        const r = canvas.getBoundingClientRect();
        const ratio = canvas.width / r.width; // the device pixel ratio, less the page's magnification
        return { x: r.left + (p.x * scale + scale / 2) / ratio, y: r.top + (p.y * scale + scale / 2) / ratio };
    }, selector, point, scale);
}

// Taps a point of a canvas's layout, after checking that it is on the screen and that nothing
// covers it there.
async function tap(page, selector, point, scale, what) {
    const at = await onPage(page, selector, point, scale);
    const seen = await page.evaluate((selector, at) => {
        const hit = document.elementFromPoint(at.x, at.y);
        return {
            inside: at.x >= 0 && at.y >= 0 && at.x < innerWidth && at.y < innerHeight,
            hit: !!hit && hit === document.querySelector(selector),
        };
    }, selector, at);
    check(seen.inside, `${what} is on the screen (${at.x.toFixed(1)}, ${at.y.toFixed(1)})`);
    check(seen.hit, `${what} can be tapped: nothing covers it`);
    await page.touchscreen.tap(at.x, at.y);
    return at;
}

const scale = harness.programScale;

// The scene's canvas covers the viewport (its pixels the device's, or magnified on a touch screen
// of ratio 2 or more) and shows its picture at `s`: the top-left corner of the background (which
// nothing covers) is `corner` at that scale, and beyond the picture lies the button face.
async function expectSceneAt(page, s, corner, what) {
    const size = await page.evaluate((selector) => {
        const r = document.querySelector(selector).getBoundingClientRect();
        return [r.width, r.height, innerWidth, innerHeight];
    }, sceneCanvas);
    check(Math.abs(size[0] - size[2]) < 1 && Math.abs(size[1] - size[3]) < 1, `${what}: the scene fills the viewport (${size})`);
    const shown = await scenePixels(page, { x: 0, y: 0, width: 40 * s, height: 30 * s });
    check(shown.every((p, i) => p === corner[Math.floor(Math.floor(i / (40 * s)) / s) * 40 + Math.floor((i % (40 * s)) / s)]),
          `${what}: the picture is drawn at scale ${s}`);
    // Right of the picture and below it, where the canvas reaches: a screen that the magnified
    // picture fills leaves one side or none.
    const canvas = await page.evaluate((selector) => [document.querySelector(selector).width, document.querySelector(selector).height], sceneCanvas);
    const beyond = [];
    if (canvas[0] >= 640 * s + 10)
        beyond.push(...await scenePixels(page, { x: 640 * s + 2, y: 0, width: 8, height: 8 }));
    if (canvas[1] >= 480 * s + 10)
        beyond.push(...await scenePixels(page, { x: 0, y: 480 * s + 2, width: 8, height: 8 }));
    check(canvas[0] >= 640 * s && canvas[1] >= 480 * s && beyond.every((p) => p === buttonFace),
          `${what}: the button face beyond the picture at scale ${s} (${canvas})`);
}

// The road with taps alone on a touch screen: a tap on the board names it and gives its remark,
// a double tap takes it, a tap on "Inventory" opens the inventory, a tap on its board starts the
// ride, and a tap on the message's OK ends the demo; the end screen then stays. `duringRide`, when
// given, acts once the ride is under way and returns the scale to go on at.
async function playByTouch(browser, url, { view, name, duringRide, duringMessage }) {
    const prefix = `${name.replace(/ /g, "-")}-`;
    const { page, problems, shot } = await openPage(browser, { view: { ...view, isMobile: true, hasTouch: true }, prefix, ownWindow: true });
    let s = scale(view);
    const navigations = [];
    page.on('framenavigated', (f) => navigations.push(f.url()));
    await page.goto(url);
    await firstFrame(page);
    const at = (r) => atScale(r, s);
    const corner = await scenePixels(page, { x: 0, y: 0, width: 40, height: 30 }); // scale 1 or not: see below
    const initial = await sceneState((r) => scenePixels(page, at(r)));
    // The background's corner at scale 1, for comparing: every s-th pixel of what is shown.
    const cornerAtOne = s === 1 ? corner : (await scenePixels(page, { x: 0, y: 0, width: 40 * s, height: 30 * s }))
        .filter((p, i) => Math.floor(i / (40 * s)) % s === 0 && (i % (40 * s)) % s === 0);
    await expectSceneAt(page, s, cornerAtOne, 'at the start');

    // One tap: the pointer comes to the board first, so the hover label names it.
    await tap(page, sceneCanvas, centre(scene.board), s, 'the board');
    await waitFor('the hover label', async () => !same(await scenePixels(page, at(scene.hoverLabel)), initial.hover));
    await waitFor('the remark', async () => !same(await scenePixels(page, at(scene.remark)), initial.remark));
    check(count(await scenePixels(page, at(scene.hoverLabel)), whiteish) > 20 * s * s, 'the hover label names the board');
    await shot('tap-names-the-board');
    ok(`${name}: a tap on the board names it in the hover label and gives its remark`);

    // A double tap takes it, and the page neither zooms, scrolls nor selects anything.
    await sleep(600); // the next tap is no double tap with the one above
    await tap(page, sceneCanvas, centre(scene.board), s, 'the board');
    await tap(page, sceneCanvas, centre(scene.board), s, 'the board, again');
    await waitFor('the board to go', async () => !same(await scenePixels(page, at(scene.board)), initial.board));
    const still = await page.evaluate(() => ({
        zoom: visualViewport.scale, scrolled: scrollX + scrollY + visualViewport.offsetLeft + visualViewport.offsetTop,
        selected: String(getSelection()),
        touchAction: getComputedStyle(document.querySelector('canvas.selka-scene')).touchAction,
        userSelect: getComputedStyle(document.body).userSelect,
    }));
    check(still.zoom === 1 && still.scrolled === 0 && still.selected === '', `the double tap neither zooms, scrolls nor selects (${JSON.stringify(still)})`);
    check(still.touchAction === 'none' && still.userSelect === 'none', `the scene takes touch as it comes (${JSON.stringify(still)})`);
    await shot('double-tap-takes-the-board');
    ok(`${name}: a double tap takes the board; the page does not zoom, scroll or select`);

    const frameSelector = '.selka-window[data-window="1"]';
    await tap(page, sceneCanvas, centre(scene.inventoryLabel), s, '"Inventory"');
    await waitFor('the inventory window', () => shown(page, frameSelector));
    const frame = await rect(page, frameSelector);
    check(frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= view.width && frame.y + frame.height <= view.height,
          `the inventory is on the screen (${JSON.stringify(frame)})`);
    await tap(page, inventoryCanvas, centre(inventoryBoard), s, 'the board in the inventory');
    const rideAt = Date.now();
    await waitFor('the ride', async () => !same(await scenePixels(page, at(scene.rideRow)), initial.ride));
    await sleep(500);
    await shot('ride');
    ok(`${name}: taps on "Inventory" and on the board in it start the ride`);

    if (duringRide) {
        s = await duringRide({ page, shot, cornerAtOne, frameSelector });
        const before = await scenePixels(page, atScale(scene.rideRow, s));
        await sleep(300);
        check(!same(await scenePixels(page, atScale(scene.rideRow, s)), before), 'the ride goes on at the new scale');
    }

    await waitFor('the message box', () => shown(page, '.selka-dialog'), 8000);
    const messageAfter = Date.now() - rideAt;
    check(messageAfter >= 4900 && messageAfter <= 5800, `the message comes about 5.1 s after the tap (${messageAfter} ms)`);
    await shot('message');
    if (duringMessage)
        s = await duringMessage({ page, shot });

    // OK, where it is on the screen: centred, its bottom 12 pixels of the layout above the client
    // area's. The end screen then stays: the click that follows the tap does not play again.
    const box = await page.evaluate((selector) => {
        const c = document.querySelector(selector);
        return { width: c.width, height: c.height, css: c.getBoundingClientRect().width / c.width };
    }, dialogCanvas);
    const ok_ = { x: box.width / s / 2, y: box.height / s - okFromBottom };
    const okOnPage = await onPage(page, dialogCanvas, ok_, s);
    const okRect = { x: okOnPage.x - 75 * s * box.css / 2, y: okOnPage.y - 23 * s * box.css / 2,
                     width: 75 * s * box.css, height: 23 * s * box.css };
    await page.evaluate(() => { window.selkaSamePage = true; });
    await tap(page, dialogCanvas, ok_, s, 'OK');
    await waitFor('the end screen', () => page.evaluate(() => !!document.querySelector('.selka-end')));
    await sleep(1000);
    const end = await page.evaluate(() => ({
        same: window.selkaSamePage === true,
        text: document.querySelector('.selka-end') && document.querySelector('.selka-end').textContent,
    }));
    check(end.same && navigations.length === 1 && end.text.includes('The demo has ended.'),
          `the end screen stays after the tap on OK (${JSON.stringify(end)}, navigations ${navigations.length})`);
    const link = await rect(page, '.selka-end a');
    const apart = link.x + link.width <= okRect.x || okRect.x + okRect.width <= link.x ||
        link.y + link.height <= okRect.y || okRect.y + okRect.height <= link.y;
    check(apart, `"Play again" does not stand where OK stood (${JSON.stringify(link)}, ${JSON.stringify(okRect)})`);
    await shot('end');
    ok(`${name}: a tap on OK shows the end screen, which is still there 1 s later`);

    // Once it takes input, a tap on its link plays again.
    await endScreenReady(page);
    const linkAt = centre(link);
    await Promise.all([page.waitForNavigation(), page.touchscreen.tap(linkAt.x, linkAt.y)]);
    await firstFrame(page);
    ok(`${name}: then a tap on "Play again" plays again`);
    check(problems.length === 0, problems.join('\n'));
    await page.close();
}

const tablet = { width: 1024, height: 768, deviceScaleFactor: 2 };
const phoneUpright = { width: 412, height: 915, deviceScaleFactor: 2.625 };
const phoneSideways = { width: 915, height: 412, deviceScaleFactor: 2.625 };

// Turned upright during the ride: the scene and the inventory are drawn again at scale 1; and
// turned back sideways while the message is up, the message window is laid out again at 2.
async function turnedPhone(browser, url) {
    const duringRide = async ({ page, shot, cornerAtOne, frameSelector }) => {
        await page.setViewport({ ...phoneUpright, isMobile: true, hasTouch: true });
        const s = scale(phoneUpright);
        await waitFor('the scene at the new scale', async () => {
            const size = await page.evaluate((c) => document.querySelector(c).getBoundingClientRect().width, sceneCanvas);
            return Math.abs(size - phoneUpright.width) < 1;
        });
        await sleep(100);
        await expectSceneAt(page, s, cornerAtOne, 'turned upright');
        const inventory = await page.evaluate((c) => [document.querySelector(c).width, document.querySelector(c).height], inventoryCanvas);
        check(inventory.join() === [inventoryClient.width, inventoryClient.height].join(), `the inventory is drawn again at scale 1 (${inventory})`);
        check(count(await pixels(page, inventoryCanvas, inventoryBoard), (p) => p !== buttonFace) > 1000, 'the board is in the inventory at scale 1');
        const frame = await rect(page, frameSelector);
        check(frame.x >= 0 && frame.y >= 0 && frame.x + frame.width <= phoneUpright.width && frame.y + frame.height <= phoneUpright.height,
              `the inventory is on the screen after the turn (${JSON.stringify(frame)})`);
        await shot('turned-upright');
        ok('phone turned upright during the ride: the scene and the inventory drawn again at scale 1');
        return s;
    };
    const duringMessage = async ({ page, shot }) => {
        const small = await page.evaluate((c) => document.querySelector(c).width, dialogCanvas);
        await page.setViewport({ ...phoneSideways, isMobile: true, hasTouch: true });
        const s = scale(phoneSideways);
        const large = await waitFor('the message window at scale 2', async () => {
            const width = await page.evaluate((c) => document.querySelector(c).width, dialogCanvas);
            return width > small && width;
        });
        check(large >= 1.8 * small && large <= 2.2 * small, `the message window grows to scale 2 (${small} to ${large})`);
        const dialog = await rect(page, '.selka-dialog');
        check(dialog.x >= 0 && dialog.y >= 0 && dialog.x + dialog.width <= phoneSideways.width && dialog.y + dialog.height <= phoneSideways.height,
              `the message window is on the screen after the turn (${JSON.stringify(dialog)})`);
        await sleep(100);
        await shot('message-turned-sideways');
        ok('phone turned sideways while the message is up: the message window laid out again at scale 2');
        return s;
    };
    await playByTouch(browser, url, { view: phoneSideways, name: 'phone turned', duringRide, duringMessage });
}

// At a device pixel ratio of 1.5 the page draws at scale 2, as at 2: the inventory's frame, title
// text and icon are drawn at that scale too, the same in device pixels at either ratio, the icon
// with every pixel a 2 x 2 square. The browser runs at the ratio, as on such a screen: the
// emulated ratio of the other checks lays pages out in whole CSS pixels, which no screen does.
async function fractionalRatio(url) {
    const seen = {};
    for (const ratio of [2, 1.5]) {
        const view = { ...viewport, deviceScaleFactor: ratio };
        const browser = await launch([`--force-device-scale-factor=${ratio}`]);
        const { page, problems, shot } = await openPage(browser, { view: { ...viewport, deviceScaleFactor: 0 }, prefix: `ratio${ratio}-` });
        check(await page.evaluate(() => devicePixelRatio) === ratio, `the browser runs at ratio ${ratio}`);
        await page.goto(url);
        await firstFrame(page);
        const s = scale(view);
        check(s === 2, `the page draws at scale 2 at ratio ${ratio}`);
        const board = centre(scene.board), label = centre(scene.inventoryLabel);
        await page.mouse.click(board.x * s / ratio, board.y * s / ratio, { count: 2 });
        await page.mouse.click(label.x * s / ratio, label.y * s / ratio);
        const frameSelector = '.selka-window[data-window="1"]';
        await waitFor('the inventory window', () => shown(page, frameSelector));
        await page.mouse.move(1, 1); // no hover over the title bar's buttons
        await sleep(100);
        const parts = {};
        for (const [name, selector] of [['frame', frameSelector], ['title', `${frameSelector} .selka-title`],
                                        ['icon', `${frameSelector} .selka-icon`], ['caption', `${frameSelector} .selka-caption`],
                                        ['close', `${frameSelector} .selka-close`]])
            parts[name] = devicePixels(await rect(page, selector), ratio);
        const image = decodePng(await page.screenshot());
        check(image.width === viewport.width * ratio, `the screenshot has the device's pixels (${image.width})`);
        seen[ratio] = {
            parts,
            icon: image.region(parts.icon),
            caption: inkBox(image, parts.caption, whiteish),
            close: inkBox(image, parts.close, (p) => p === 0),
        };
        await shot('inventory');
        check(problems.length === 0, problems.join('\n'));
        await browser.close();
    }
    const [a, b] = [seen[2], seen[1.5]];
    for (const name of ['frame', 'title', 'icon', 'close'])
        check(a.parts[name].width === b.parts[name].width && a.parts[name].height === b.parts[name].height,
              `the ${name} has the same device pixels at ratios 2 and 1.5 (${JSON.stringify(a.parts[name])}, ${JSON.stringify(b.parts[name])})`);
    check(a.parts.title.height === 36 && a.parts.icon.width === 32 && a.parts.frame.width === 2 * inventoryClient.width + 16,
          `the frame is drawn at scale 2 (${JSON.stringify(a.parts)})`);
    // Near: the title bar's gradient shows through the icon's transparent pixels, dithered.
    const near = (p, q) => [16, 8, 0].every((shift) => Math.abs((p >> shift & 0xFF) - (q >> shift & 0xFF)) <= 8);
    const apart = a.icon.filter((p, i) => !near(p, b.icon[i])).length;
    check(a.icon.length === b.icon.length && apart === 0, `the icon has the same pixels at ratios 2 and 1.5 (${apart} differ)`);
    const icon = b.icon, w = b.parts.icon.width;
    check(icon.every((p, i) => near(p, icon[(Math.floor(i / w) & ~1) * w + ((i % w) & ~1)])), 'at ratio 1.5 every pixel of the icon is a 2 x 2 square');
    check(a.caption && b.caption && Math.abs(a.caption.height - b.caption.height) <= 1 && Math.abs(a.caption.width - b.caption.width) <= 2,
          `the title text has the same size at ratios 2 and 1.5 (${JSON.stringify(a.caption)}, ${JSON.stringify(b.caption)})`);
    check(a.close && b.close && a.close.width === b.close.width && a.close.height === b.close.height,
          `the close button's cross has the same size at ratios 2 and 1.5 (${JSON.stringify(a.close)}, ${JSON.stringify(b.close)})`);
    ok(`at ratio 1.5 the inventory's frame, title (text ${b.caption.width} x ${b.caption.height}) and icon are drawn at scale 2, as at ratio 2`);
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
    const server = serve(siteDir);
    const url = `http://127.0.0.1:${await server.start()}/`;
    const browser = await launch();
    try {
        if (mode === '--measure') {
            await measure(browser, url, Number(modeCount) || 10);
            return;
        }
        const session = await openPage(browser);
        await playThrough(session, url);
        await playAgain(session);
        await endByKeyboard(session, url);
        await doubleDensity(browser, url);
        await fractionalRatio(url);
        // The touch screens side by side, each in a page of its own: most of their time is the
        // ride's.
        await Promise.all([
            playByTouch(browser, url, { view: tablet, name: 'tablet' }),
            playByTouch(browser, url, { view: phoneUpright, name: 'phone upright' }),
            playByTouch(browser, url, { view: phoneSideways, name: 'phone sideways' }),
            turnedPhone(browser, url),
        ]);
        console.log('browser test: all checks passed');
    } finally {
        await browser.close();
        await server.stop();
    }
}

run(main);
