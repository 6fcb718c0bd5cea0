// The first frame of the program's page against its anchor, a page of the same toolchain and flags
// that fills a canvas of the same size with one colour. Both are loaded in turns (the program
// first in one round, the anchor first in the next) in the same headless Chromium, each time in a
// fresh browser context (no cache, no service worker), at 1024 x 768 and a device pixel ratio
// of 1; the time is from the start of the navigation to the first pixels put into the scene's
// canvas. Prints each page's median, the fastest and slowest, and the ratio of the medians; then,
// from as many further loads of each page with each of the program's page calls timed (which the
// timed rounds are spared), where its first frame goes: the medians of when the program starts, of
// each call before the first frame, and of the time between the calls, spent in the .wasm.
//
//   node first_frame_bench.cjs SITE_DIR ANCHOR_DIR [ROUNDS]
'use strict';

const { serve, launch, openPage, firstFrame, run } = require('./page_harness.cjs');

const [siteDir, anchorDir, roundsArg] = process.argv.slice(2);
if (!siteDir || !anchorDir) {
    console.error('usage: node first_frame_bench.cjs SITE_DIR ANCHOR_DIR [ROUNDS]');
    process.exit(2);
}
const rounds = Number(roundsArg) || 20;
const viewport = { width: 1024, height: 768, deviceScaleFactor: 1 };

// Times every call of SelkaPage (page.js) made before the first frame, by wrapping each function
// as the program's script defines it, and notes when the program's main starts.
function timeCalls() {
    const calls = [];
    window.selkaCalls = calls;
    window.Module = { onRuntimeInitialized: () => calls.push(['the program starts', performance.now(), 0]) };
    let page;
    Object.defineProperty(window, 'SelkaPage', {
        configurable: true,
        get: () => page,
        set: (value) => {
            page = value;
            for (const [name, f] of Object.entries(value)) {
                if (typeof f !== 'function')
                    continue;
                value[name] = function (...args) {
                    const start = performance.now();
                    const result = f.apply(this, args);
                    if (!window.selkaActivity.firstFrame || start < window.selkaActivity.firstFrame)
                        calls.push([name, start, performance.now() - start]);
                    return result;
                };
            }
        },
    });
}

async function once(browser, url, timed = false) {
    const context = await browser.createBrowserContext();
    const { page } = await openPage(browser, { context, view: viewport });
    if (timed)
        await page.evaluateOnNewDocument(timeCalls);
    await page.goto(url);
    const ms = await firstFrame(page);
    const calls = timed ? await page.evaluate(() => window.selkaCalls) : null;
    await context.close();
    return timed ? { ms, calls } : ms;
}

// The medians, over the loads, of each call's start and length and of the time before it since the
// call before, by its place in the sequence (the same in every load).
function breakdown(loads) {
    const rows = [];
    for (const { ms, calls } of loads) {
        let previousEnd = null;
        [...calls, ['the first frame', ms, 0]].forEach(([name, start, length], i) => {
            rows[i] = rows[i] || { name, start: [], length: [], before: [] };
            rows[i].start.push(start);
            rows[i].length.push(length);
            rows[i].before.push(previousEnd === null ? 0 : start - previousEnd);
            previousEnd = start + length;
        });
    }
    return rows.filter((row) => row.start.length === loads.length);
}

const median = (list) => {
    const sorted = [...list].sort((a, b) => a - b);
    const mid = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const summary = (name, list) => `${name}: median ${median(list).toFixed(1)} ms, ` +
    `fastest ${Math.min(...list).toFixed(1)} ms, slowest ${Math.max(...list).toFixed(1)} ms`;

async function main() {
    const site = serve(siteDir), anchor = serve(anchorDir);
    const pages = {
        program: `http://127.0.0.1:${await site.start()}/`,
        anchor: `http://127.0.0.1:${await anchor.start()}/`,
    };
    const browser = await launch();
    try {
        // One of each first, unmeasured: the browser's own start-up.
        await once(browser, pages.program);
        await once(browser, pages.anchor);
        const times = { program: [], anchor: [] };
        for (let i = 0; i < rounds; ++i)
            for (const name of i % 2 ? ['anchor', 'program'] : ['program', 'anchor'])
                times[name].push(await once(browser, pages[name]));
        console.log(`first frame over ${rounds} rounds in turns, 1024 x 768 at ratio 1:`);
        console.log(`  ${summary('the program', times.program)}`);
        console.log(`  ${summary('the anchor ', times.anchor)}`);
        const ratio = median(times.program) / median(times.anchor);
        console.log(`  ratio of the medians: ${ratio.toFixed(2)}x (goal: at most 1.1x)`);
        for (const name of ['program', 'anchor']) {
            const loads = [];
            for (let i = 0; i < rounds; ++i)
                loads.push(await once(browser, pages[name], true));
            console.log(`where the ${name}'s first frame goes, medians of ${rounds} further loads, ms:`);
            console.log('     at   call  before');
            for (const row of breakdown(loads))
                console.log(`  ${median(row.start).toFixed(1).padStart(5)}  ${median(row.length).toFixed(1).padStart(5)}  ` +
                            `${median(row.before).toFixed(1).padStart(6)}  ${row.name}`);
        }
        console.log('("before": the time since the end of the call before, the .wasm\'s own work)');
    } finally {
        await browser.close();
        await site.stop();
        await anchor.stop();
    }
}

run(main);
