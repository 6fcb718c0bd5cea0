// The random player's hands on the web page (reach_web.sh): the page in the system's Chromium,
// headless, served from loopback, driven one command a line on stdin with one answer a line on
// stdout ("ok [VALUE]" or "no [WHY]"). What the page writes as an error or a warning, and every
// page error, is appended to the file `open` names: that is the page's stderr.
//
//   node web_player.cjs SITE_DIR
//
// Commands (positions in CSS pixels of the viewport):
//   open ERR_FILE            load the page afresh (a new start of the program)
//   state                    running, ended (the end screen) or crashed (the program aborted)
//   titles                   the windows on screen, "|" between them: Form1, Inventory, Selka
//   rect TITLE               "x y w h k": the window's client canvas, and the CSS pixels of one
//                            pixel of the layout, in thousandths
//   frame TITLE              "x y w h" of the window with its frame
//   part TITLE NAME          the middle of a part of its frame (caption, minimize, maximize,
//                            restore, close), if it has one
//   move X Y | click X Y | dblclick X Y | drag X Y X2 Y2 | key NAME
//   view W H RATIO TOUCH     the viewport's size, device pixel ratio and touch (0 or 1)
//   memory                   kB of the JS heap (after a collection) plus the WebAssembly memory
//   shot FILE                a screenshot
//   quit
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');
const { execFileSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require(path.join(__dirname, '../../platforms/web/tests/page_harness.cjs'));

const siteDir = path.resolve(process.argv[2] || '');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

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

// The window of a title in the page: its frame element, or the scene's canvas.
function findWindow(title) {
    if (title === 'Form1')
        return document.querySelector('canvas.selka-scene');
    const shown = (e) => e && getComputedStyle(e).display !== 'none';
    if (title === 'Selka') {
        const d = document.querySelector('.selka-dialog');
        return shown(d) ? d : null;
    }
    for (const w of document.querySelectorAll('.selka-window:not(.selka-dialog)')) {
        const caption = w.querySelector('.selka-caption');
        if (shown(w) && caption && caption.textContent === title)
            return w;
    }
    return null;
}

async function main() {
    const server = serve(siteDir);
    const url = `http://127.0.0.1:${await server.start()}/`;
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'selka-soak-chromium-'));
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--enable-precise-memory-info'];
    if (process.getuid && process.getuid() === 0)
        args.push('--no-sandbox');
    const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, userDataDir: profile });
    const page = await browser.newPage();
    const cdp = await page.createCDPSession();
    let view = { width: 1024, height: 768, ratio: 1, touch: false };
    const setView = async () => {
        await cdp.send('Emulation.setDeviceMetricsOverride', {
            width: view.width, height: view.height, deviceScaleFactor: view.ratio, mobile: view.touch,
        });
        await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: view.touch, maxTouchPoints: view.touch ? 5 : 1 });
    };
    await setView();
    let errFile = null;
    let crashed = false;
    const note = (line) => errFile && fs.appendFileSync(errFile, line + '\n');
    page.on('console', (m) => {
        // Reading the canvases back makes Chromium suggest a readback-friendly canvas.
        if (m.text().startsWith('Canvas2D: Multiple readback operations'))
            return;
        if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning')
            note(m.text());
    });
    page.on('pageerror', (e) => {
        crashed = true;
        note(`page error: ${e.message}`);
    });
    page.on('error', (e) => {
        crashed = true;
        note(`page crashed: ${e.message}`);
    });

    const at = async (x, y) => ({ x: Number(x), y: Number(y) });
    const tap = async (x, y) => page.touchscreen.tap(Number(x), Number(y));

    const commands = {
        async open(file) {
            errFile = file;
            crashed = false;
            fs.writeFileSync(errFile, '');
            await page.goto(url);
            return '';
        },
        async state() {
            if (crashed)
                return 'crashed';
            return (await page.evaluate(() => !!document.querySelector('.selka-end'))) ? 'ended' : 'running';
        },
        async titles() {
            return page.evaluate((find) => {
                const findWindow = new Function(`return (${find})`)();
                if (document.querySelector('.selka-end'))
                    return '';
                const titles = [];
                if (findWindow('Form1'))
                    titles.push('Form1');
                for (const w of document.querySelectorAll('.selka-window:not(.selka-dialog)')) {
                    const caption = w.querySelector('.selka-caption');
                    if (getComputedStyle(w).display !== 'none')
                        titles.push(caption ? caption.textContent : '?');
                }
                if (findWindow('Selka'))
                    titles.push('Selka');
                return titles.join('|');
            }, findWindow.toString());
        },
        async rect(title) {
            const r = await page.evaluate((find, title) => {
                const findWindow = new Function(`return (${find})`)();
                const w = findWindow(title);
                if (!w)
                    return null;
                const canvas = w.tagName === 'CANVAS' ? w : w.querySelector('canvas');
                const b = canvas.getBoundingClientRect();
                // The scene's whole scale in device pixels, as the page chooses it, times the CSS
                // pixels of a canvas pixel (less than a device pixel's where the page magnifies).
                const dpr = devicePixelRatio;
                const s = Math.max(1, Math.min(Math.floor(dpr + 0.5), Math.floor(innerWidth * dpr / 640),
                                               Math.floor(innerHeight * dpr / 480)));
                const cssPerPixel = canvas.width > 0 ? b.width / canvas.width : 1 / dpr;
                return [b.left, b.top, b.width, b.height, 1000 * s * cssPerPixel].map(Math.round);
            }, findWindow.toString(), title);
            if (!r)
                throw new Error(`no window ${title}`);
            return r.join(' ');
        },
        async frame(title) {
            const r = await page.evaluate((find, title) => {
                const findWindow = new Function(`return (${find})`)();
                const w = findWindow(title);
                if (!w || w.tagName === 'CANVAS')
                    return null;
                const b = w.getBoundingClientRect();
                return [b.left, b.top, b.width, b.height].map(Math.round);
            }, findWindow.toString(), title);
            if (!r)
                throw new Error(`no frame for ${title}`);
            return r.join(' ');
        },
        async part(title, name) {
            const r = await page.evaluate((find, title, name) => {
                const findWindow = new Function(`return (${find})`)();
                const w = findWindow(title);
                const p = w && w.tagName !== 'CANVAS' && w.querySelector(`.selka-${name}`);
                if (!p || getComputedStyle(p).display === 'none')
                    return null;
                const b = p.getBoundingClientRect();
                return b.width > 0 ? [b.left + b.width / 2, b.top + b.height / 2].map(Math.round) : null;
            }, findWindow.toString(), title, name);
            if (!r)
                throw new Error(`no ${name} on ${title}`);
            return r.join(' ');
        },
        async move(x, y) {
            await page.mouse.move(Number(x), Number(y));
            return '';
        },
        async click(x, y) {
            if (view.touch)
                await tap(x, y);
            else
                await page.mouse.click(Number(x), Number(y));
            return '';
        },
        async dblclick(x, y) {
            if (view.touch) {
                await tap(x, y);
                await sleep(80);
                await tap(x, y);
            } else {
                await page.mouse.click(Number(x), Number(y), { count: 2, delay: 20 });
            }
            return '';
        },
        async drag(x, y, x2, y2) {
            const a = await at(x, y), b = await at(x2, y2);
            await page.mouse.move(a.x, a.y);
            await page.mouse.down();
            await page.mouse.move(b.x, b.y, { steps: 4 });
            await page.mouse.up();
            return '';
        },
        async key(name) {
            await page.keyboard.press({ Return: 'Enter', space: 'Space' }[name] || name);
            return '';
        },
        async view(width, height, ratio, touch) {
            view = { width: Number(width), height: Number(height), ratio: Number(ratio), touch: touch === '1' };
            await setView();
            return '';
        },
        async memory() {
            await cdp.send('HeapProfiler.collectGarbage');
            const heap = await cdp.send('Runtime.getHeapUsage');
            const wasm = await page.evaluate(() => (typeof wasmMemory !== 'undefined' ? wasmMemory.buffer.byteLength : -1));
            if (wasm < 0)
                throw new Error('no WebAssembly memory in the page');
            return String(Math.round((heap.usedSize + wasm) / 1024));
        },
        async shot(file) {
            await page.screenshot({ path: file });
            return '';
        },
    };

    const lines = readline.createInterface({ input: process.stdin });
    for await (const line of lines) {
        const [name, ...words] = line.trim().split(/\s+/);
        if (name === 'quit')
            break;
        let answer;
        try {
            if (!commands[name])
                throw new Error(`no command ${name}`);
            answer = `ok ${await commands[name](...words)}`;
        } catch (e) {
            answer = `no ${String(e.message).split('\n')[0]}`;
        }
        process.stdout.write(answer.trimEnd() + '\n');
    }
    await browser.close();
    await server.stop();
    fs.rmSync(profile, { recursive: true, force: true });
}

main().catch((e) => {
    console.error(`web_player: ${e.stack || e}`);
    process.exit(1);
});
