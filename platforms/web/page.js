// The page's side of the web build (see platforms/web/web_platform.h): the windows as elements of the
// page, the queue of their input and the wait that hands control back to the browser. Sizes the
// program sees are device pixels; the page lays out in CSS pixels.

var SelkaPage = (function () {
    'use strict';

    // As PageKind, PageKey and the window kinds of platforms/web/page_api.h number them.
    const Kind = {
        motion: 0, press: 1, release: 2, key: 3, focused: 4, minimized: 5, close: 6, exposed: 7,
        screenChanged: 8, pressedElsewhere: 9,
    };
    const KeyCode = { other: 0, enter: 1, space: 2, escape: 3 };
    const WindowKind = { scene: 0, inventory: 1, message: 2 };

    // Above every window: the veil under a modal window, and the modal window.
    const veilLayer = 100000;
    // The narrowest and lowest client area the inventory can be resized to, CSS pixels.
    const minClientWidth = 96;
    const minClientHeight = 1;
    // How far into a window's frame a press starts resizing, CSS pixels.
    const resizeEdge = 5;
    // How much of a dragged title bar stays inside the viewport, CSS pixels.
    const keepVisible = 32;
    // The end screen takes input only this long after the last pointer held at the end of the
    // demo is released: the click a browser sends after a tap, and a second tap of a double tap,
    // must not reach it. The program's double-click time, given at init.
    let endScreenGraceMs = 0;

    const queue = [];
    let wakeUp = null; // resumes the program's wait
    let timer = 0;
    const windows = []; // by window number
    let active = null;
    let topLayer = 0;
    let iconPixels = null; // the title bars' icon as the program gave it, until it is drawn
    let iconCanvas = null; // the icon drawn
    let iconUrl = ''; // its PNG
    let ended = false;
    const held = new Set(); // the pointers down on the page
    let endScreen = null; // while it does not take input yet
    let face = '#c0c0c0'; // the button face
    const buttonFaces = new Map(); // by scale: the title bar buttons' pictures
    // How many device pixels a pixel of the canvases covers each way: 1, or more where the page
    // magnifies the program's pixels to fill a touch screen (chooseZoom).
    let zoom = 1;
    let turnNoted = false; // the suggestion to turn the screen is made once
    let sceneShown = null;
    const firstFrame = new Promise(function (resolve) {
        sceneShown = resolve; // once the scene's canvas has its first pixels
    });

    function deviceRatio() {
        return window.devicePixelRatio || 1;
    }

    // The canvases' pixels to a CSS pixel: the device pixel ratio, less the page's magnification.
    function pixelRatio() {
        return deviceRatio() / zoom;
    }

    function hex(color) {
        return '#' + color.toString(16).padStart(6, '0');
    }

    // Queues input and, when the program waits, resumes it at once.
    function push(input) {
        if (ended)
            return;
        queue.push(input);
        if (wakeUp) {
            const resume = wakeUp;
            wakeUp = null;
            if (timer) {
                clearTimeout(timer);
                timer = 0;
            }
            resume();
        }
    }

    // Waits for the next input or, unless `ms` is negative, for `ms`: the program's only timer.
    function wait(ms, resume) {
        if (queue.length > 0 || ended) {
            resume();
            return;
        }
        wakeUp = resume;
        if (ms >= 0) {
            timer = setTimeout(function () {
                timer = 0;
                const r = wakeUp;
                wakeUp = null;
                if (r)
                    r();
            }, ms);
        }
    }

    function nextInput() {
        return queue.shift() || null;
    }

    function shiftState(e) {
        return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
    }

    // The pointer's position in the canvas's device pixels. `buttons` overrides the buttons held.
    // The event's time and place on the page go with it: the program counts the clicks.
    function pointerInput(w, kind, e, button, buttons) {
        const rect = w.canvas.getBoundingClientRect();
        const sx = rect.width > 0 ? w.canvas.width / rect.width : 1;
        const sy = rect.height > 0 ? w.canvas.height / rect.height : 1;
        push({
            kind: kind,
            window: w.number,
            x: Math.floor((e.clientX - rect.left) * sx),
            y: Math.floor((e.clientY - rect.top) * sy),
            button: button,
            buttons: buttons === undefined ? e.buttons & 7 : buttons, // 1 left, 2 right, 4 middle
            shift: shiftState(e),
            at: e.timeStamp,
            pageX: e.clientX,
            pageY: e.clientY,
        });
    }

    // DOM buttons 0, 1, 2 are left, middle, right; ours 1, 2, 3.
    function ourButton(domButton) {
        return domButton + 1;
    }

    // The bit of `buttons` for DOM button `domButton`.
    function buttonBit(domButton) {
        return [1, 4, 2][domButton] || 0;
    }

    function listenToPointer(w) {
        const canvas = w.canvas;
        canvas.addEventListener('pointerdown', function (e) {
            e.preventDefault();
            activate(w);
            canvas.setPointerCapture(e.pointerId);
            // A finger or a pen that touches down has not been over the canvas before: the
            // pointer moves there first, as a mouse would have, so that what it lands on hears of
            // it before the press.
            if (e.pointerType !== 'mouse')
                pointerInput(w, Kind.motion, e, 0, 0);
            pointerInput(w, Kind.press, e, ourButton(e.button));
        });
        canvas.addEventListener('pointermove', function (e) {
            if (e.button >= 0) {
                // Another button went down or up while one is held.
                const down = (e.buttons & buttonBit(e.button)) !== 0;
                pointerInput(w, down ? Kind.press : Kind.release, e, ourButton(e.button));
                return;
            }
            pointerInput(w, Kind.motion, e, 0);
        });
        canvas.addEventListener('pointerup', function (e) {
            pointerInput(w, Kind.release, e, ourButton(e.button));
        });
        canvas.addEventListener('contextmenu', function (e) {
            e.preventDefault();
        });
    }

    // Brings `w` to the front (below a modal window), makes it the active window and gives it
    // the keyboard.
    function activate(w) {
        if (!w.modal)
            w.element.style.zIndex = String(++topLayer);
        if (active !== w) {
            if (active)
                active.element.classList.remove('selka-active');
            active = w;
            w.element.classList.add('selka-active');
            push({ kind: Kind.focused, window: w.number });
        }
        w.element.focus({ preventScroll: true });
    }

    // After the active window went away or was minimized: the front one of those on screen.
    function activateFront() {
        let front = null;
        const layer = (w) => (w.modal ? veilLayer + 1 : Number(w.element.style.zIndex));
        for (const w of windows)
            if (w && w.shown && w.state !== 'minimized' && (!front || layer(w) > layer(front)))
                front = w;
        active = null;
        if (front)
            activate(front);
    }

    // Takes the client area's size from the layout and sizes the canvas to it. A change of a
    // window on screen is reported as `exposed`: resizing cleared the canvas.
    function syncSize(w) {
        let width = 0, height = 0;
        if (w.kind === WindowKind.scene) {
            // The whole device pixels of the viewport, and the canvas exactly as large, so that
            // the browser never resamples it where the viewport ends inside a device pixel.
            [width, height] = viewport();
            const ratio = pixelRatio();
            w.canvas.style.width = width / ratio + 'px';
            w.canvas.style.height = height / ratio + 'px';
        } else {
            const box = w.client.getBoundingClientRect();
            const ratio = pixelRatio();
            width = Math.max(0, Math.round(box.width * ratio));
            height = Math.max(0, Math.round(box.height * ratio));
        }
        if (width === w.width && height === w.height)
            return;
        w.width = width;
        w.height = height;
        if (w.kind !== WindowKind.scene && w.state === 'normal')
            w.size = [width, height];
        w.canvas.width = width;
        w.canvas.height = height;
        if (w.shown)
            push({ kind: Kind.exposed, window: w.number });
    }

    function setClientCss(w, width, height) {
        w.client.style.width = width + 'px';
        w.client.style.height = height + 'px';
    }

    // The glyphs of the title bar's buttons: black on transparent, in pixels of the layout.
    const glyphs = {
        minimize: { width: 8, height: 7, path: 'M1 5h6v2H1z' },
        maximize: { width: 9, height: 9, path: 'M0 0h9v9H0zM1 2v6h7V2z' },
        restore: { width: 8, height: 9, path: 'M2 0h6v6H6v-4H3V2H2zM0 3h6v6H0zM1 5v3h4V5z' },
        close: { width: 8, height: 7, path: 'M0 0h2l2 2 2-2h2L5 3.5 8 7H6L4 5 2 7H0l3-3.5z' },
    };
    const buttonSize = { width: 16, height: 14 };

    // A title bar button's picture at `scale`, raised or pressed, as a URL: the bevel and the
    // glyph drawn a pixel of the layout at a time, then every pixel made a square of scale x
    // scale, so that it stays as sharp as the program's own pictures.
    function buttonPicture(action, pressed, scale) {
        const glyph = glyphs[action];
        const small = document.createElement('canvas');
        small.width = buttonSize.width;
        small.height = buttonSize.height;
        const c = small.getContext('2d');
        const w = buttonSize.width, h = buttonSize.height;
        const bevel = pressed ? ['#808080', '#dfdfdf', '#000', '#fff'] : ['#dfdfdf', '#808080', '#fff', '#000'];
        c.fillStyle = face;
        c.fillRect(0, 0, w, h);
        // Two rings, the inner one first: its top-left and bottom-right sides.
        for (const inset of [2, 1]) {
            c.fillStyle = bevel[4 - 2 * inset];
            c.fillRect(0, 0, w, inset);
            c.fillRect(0, 0, inset, h);
            c.fillStyle = bevel[5 - 2 * inset];
            c.fillRect(0, h - inset, w, inset);
            c.fillRect(w - inset, 0, inset, h);
        }
        const mark = document.createElement('canvas');
        mark.width = glyph.width;
        mark.height = glyph.height;
        const m = mark.getContext('2d', { willReadFrequently: true });
        m.fill(new Path2D(glyph.path), 'evenodd');
        // Whole pixels only: a pixel is the glyph's where the path covers at least half of it.
        const image = m.getImageData(0, 0, glyph.width, glyph.height);
        for (let i = 0; i < image.data.length; i += 4)
            image.data[i + 3] = image.data[i + 3] >= 128 ? 255 : 0;
        m.putImageData(image, 0, 0);
        const shift = pressed ? 1 : 0;
        c.drawImage(mark, Math.floor((w - glyph.width) / 2) + shift, Math.floor((h - glyph.height) / 2) + shift);
        const big = document.createElement('canvas');
        big.width = w * scale;
        big.height = h * scale;
        const b = big.getContext('2d');
        b.imageSmoothingEnabled = false;
        b.drawImage(small, 0, 0, w * scale, h * scale);
        return big.toDataURL('image/png');
    }

    function paintButtons(w) {
        if (!buttonFaces.has(w.scale))
            buttonFaces.set(w.scale, {});
        const faces = buttonFaces.get(w.scale);
        for (const b of w.title.querySelectorAll('.selka-button')) {
            const action = b.dataset.action;
            if (!faces[action])
                faces[action] = [buttonPicture(action, false, w.scale), buttonPicture(action, true, w.scale)];
            b.querySelector('.selka-up').src = faces[action][0];
            b.querySelector('.selka-down').src = faces[action][1];
        }
    }

    // A framed window's frame, title bar and icon are drawn at the program's whole-number
    // scale, like its contents: one pixel of their layout is `scale` device pixels. Its client
    // area keeps its size in device pixels.
    function applyScale(w) {
        if (w.kind === WindowKind.scene)
            return;
        const ratio = pixelRatio();
        w.element.style.setProperty('--selka-unit', w.scale / ratio + 'px');
        setClientCss(w, w.size[0] / ratio, w.size[1] / ratio);
        if (w.paintedAt !== w.scale) {
            w.paintedAt = w.scale;
            paintButtons(w);
        }
    }

    function titleButton(w, action, label) {
        const b = document.createElement('div');
        b.className = 'selka-button selka-' + action;
        b.setAttribute('role', 'button');
        b.setAttribute('aria-label', label);
        b.title = label;
        b.dataset.action = action;
        for (const state of ['up', 'down']) {
            const picture = document.createElement('img');
            picture.className = 'selka-' + state;
            picture.alt = '';
            picture.draggable = false;
            b.appendChild(picture);
        }
        b.addEventListener('pointerdown', function (e) {
            e.stopPropagation();
            e.preventDefault();
            activate(w);
        });
        b.addEventListener('click', function (e) {
            e.stopPropagation();
            if (action === 'close')
                push({ kind: Kind.close, window: w.number });
            else if (action === 'minimize')
                minimize(w);
            else if (action === 'maximize')
                toggleMaximized(w);
        });
        return b;
    }

    function minimize(w) {
        w.state = 'minimized';
        w.element.style.display = 'none';
        push({ kind: Kind.minimized, window: w.number });
        if (active === w) {
            w.element.classList.remove('selka-active');
            activateFront();
        }
    }

    function toggleMaximized(w) {
        const maximized = w.state !== 'maximized';
        w.state = maximized ? 'maximized' : 'normal';
        w.element.classList.toggle('selka-maximized', maximized);
        const button = w.element.querySelector('.selka-maximize, .selka-restore');
        button.className = 'selka-button ' + (maximized ? 'selka-restore' : 'selka-maximize');
        button.dataset.action = maximized ? 'restore' : 'maximize';
        button.title = maximized ? 'Restore' : 'Maximize';
        button.setAttribute('aria-label', button.title);
        paintButtons(w);
        syncSize(w);
    }

    // Dragging the title bar moves the window; the edges of its frame resize it.
    function listenToFrame(w) {
        const frame = w.element;
        frame.addEventListener('pointerdown', function (e) {
            if (e.target === frame || e.target === w.title)
                return; // handled below
            activate(w);
        }, true);
        w.title.addEventListener('pointerdown', function (e) {
            if (e.button !== 0)
                return;
            e.preventDefault();
            activate(w);
            if (w.state === 'maximized')
                return;
            const start = { x: e.clientX, y: e.clientY, left: frame.offsetLeft, top: frame.offsetTop };
            track(w.title, e, function (m) {
                const left = start.left + m.clientX - start.x;
                const top = start.top + m.clientY - start.y;
                frame.style.left = Math.min(Math.max(left, keepVisible - frame.offsetWidth),
                                            innerWidth - keepVisible) + 'px';
                frame.style.top = Math.min(Math.max(top, 0), innerHeight - keepVisible) + 'px';
            });
        });
        if (w.kind === WindowKind.message)
            return;
        w.title.addEventListener('dblclick', function (e) {
            if (e.target === w.title || e.target.classList.contains('selka-caption'))
                toggleMaximized(w);
        });
        frame.addEventListener('pointermove', function (e) {
            if (e.target === frame && !w.resizing)
                frame.style.cursor = cursorFor(edgesAt(w, e));
        });
        frame.addEventListener('pointerdown', function (e) {
            if (e.target !== frame || e.button !== 0 || w.state === 'maximized')
                return;
            e.preventDefault();
            activate(w);
            const edges = edgesAt(w, e);
            const box = w.client.getBoundingClientRect();
            const start = {
                x: e.clientX, y: e.clientY, left: frame.offsetLeft, top: frame.offsetTop,
                width: box.width, height: box.height,
            };
            w.resizing = true;
            track(frame, e, function (m) {
                const dx = m.clientX - start.x, dy = m.clientY - start.y;
                let width = start.width, height = start.height;
                if (edges.right)
                    width = Math.max(minClientWidth, start.width + dx);
                if (edges.left)
                    width = Math.max(minClientWidth, start.width - dx);
                if (edges.bottom)
                    height = Math.max(minClientHeight, start.height + dy);
                if (edges.top)
                    height = Math.max(minClientHeight, start.height - dy);
                if (edges.left)
                    frame.style.left = start.left + start.width - width + 'px';
                if (edges.top)
                    frame.style.top = start.top + start.height - height + 'px';
                setClientCss(w, width, height);
                syncSize(w);
            }, function () {
                w.resizing = false;
            });
        });
    }

    function edgesAt(w, e) {
        const r = w.element.getBoundingClientRect();
        return {
            left: e.clientX - r.left < resizeEdge,
            right: r.right - e.clientX < resizeEdge,
            top: e.clientY - r.top < resizeEdge,
            bottom: r.bottom - e.clientY < resizeEdge,
        };
    }

    function cursorFor(edges) {
        const ns = edges.top ? 'n' : edges.bottom ? 's' : '';
        const ew = edges.left ? 'w' : edges.right ? 'e' : '';
        return ns || ew ? ns + ew + '-resize' : '';
    }

    // Follows the pointer from the press `e` on `element` until its release.
    function track(element, e, move, done) {
        element.setPointerCapture(e.pointerId);
        function onMove(m) {
            move(m);
        }
        function onUp() {
            element.removeEventListener('pointermove', onMove);
            element.removeEventListener('pointerup', onUp);
            element.removeEventListener('pointercancel', onUp);
            if (done)
                done();
        }
        element.addEventListener('pointermove', onMove);
        element.addEventListener('pointerup', onUp);
        element.addEventListener('pointercancel', onUp);
    }

    function createScene(w) {
        const canvas = document.createElement('canvas');
        canvas.className = 'selka-scene';
        canvas.tabIndex = -1;
        canvas.style.display = 'none';
        w.element = w.canvas = canvas;
        document.body.appendChild(canvas);
    }

    function createFramed(w, title, width, height) {
        const frame = document.createElement('div');
        frame.className = 'selka-window' + (w.modal ? ' selka-dialog' : '');
        frame.tabIndex = -1;
        frame.dataset.window = String(w.number);
        frame.style.display = 'none';
        frame.setAttribute('role', w.modal ? 'alertdialog' : 'dialog');
        frame.setAttribute('aria-label', title);
        if (w.modal)
            frame.setAttribute('aria-modal', 'true');

        const bar = document.createElement('div');
        bar.className = 'selka-title';
        if (!w.modal && drawIcon()) {
            const icon = document.createElement('img');
            icon.className = 'selka-icon';
            icon.src = iconPicture();
            icon.alt = '';
            icon.draggable = false;
            bar.appendChild(icon);
        }
        const caption = document.createElement('span');
        caption.className = 'selka-caption';
        caption.textContent = title;
        bar.appendChild(caption);
        if (!w.modal) {
            bar.appendChild(titleButton(w, 'minimize', 'Minimize'));
            bar.appendChild(titleButton(w, 'maximize', 'Maximize'));
        }
        bar.appendChild(titleButton(w, 'close', 'Close'));

        const client = document.createElement('div');
        client.className = 'selka-client';
        const canvas = document.createElement('canvas');
        client.appendChild(canvas);
        frame.appendChild(bar);
        frame.appendChild(client);

        w.element = frame;
        w.title = bar;
        w.client = client;
        w.canvas = canvas;
        w.size = [width, height];
        applyScale(w);
        document.body.appendChild(frame);
        listenToFrame(w);
    }

    // The outer size of a window not yet shown, device pixels.
    function frameSize(number) {
        const w = windows[number];
        if (!w)
            return [0, 0];
        const frame = w.element, display = frame.style.display;
        frame.style.visibility = 'hidden';
        frame.style.display = '';
        const r = frame.getBoundingClientRect();
        frame.style.display = display;
        frame.style.visibility = '';
        const ratio = pixelRatio();
        return [Math.round(r.width * ratio), Math.round(r.height * ratio)];
    }

    // The viewport's whole device pixels (a phone of ratio 2.625, 412 CSS pixels wide, has
    // 1081.5 of them).
    function viewport() {
        const ratio = pixelRatio();
        const whole = (css) => Math.max(0, Math.floor(css * ratio + 1e-6));
        return [whole(innerWidth), whole(innerHeight)];
    }

    // The program's place for a window, device pixels, taken when it is first shown.
    function setPlace(number, x, y) {
        const w = windows[number];
        if (w)
            w.position = { x: x, y: y };
    }

    // A window opens where the program placed it, else at the top left; a modal one is centred
    // on its owner.
    function place(w) {
        const frame = w.element;
        if (w.modal) {
            const owner = windows[w.owner];
            const area = owner && owner.shown && owner.state !== 'minimized'
                ? owner.element.getBoundingClientRect()
                : { left: 0, top: 0, width: innerWidth, height: innerHeight };
            frame.style.left = Math.max(0, Math.round(area.left + (area.width - frame.offsetWidth) / 2)) + 'px';
            frame.style.top = Math.max(0, Math.round(area.top + (area.height - frame.offsetHeight) / 2)) + 'px';
            return;
        }
        const ratio = pixelRatio();
        const at = w.position ? { x: w.position.x / ratio, y: w.position.y / ratio } : { x: 24, y: 24 };
        frame.style.left = Math.min(at.x, Math.max(0, innerWidth - frame.offsetWidth)) + 'px';
        frame.style.top = Math.min(at.y, Math.max(0, innerHeight - frame.offsetHeight)) + 'px';
    }

    function create(number, kind, title, width, height, owner, scale) {
        if (windows[number])
            return;
        const w = {
            number: number, kind: kind, modal: kind === WindowKind.message, owner: owner,
            shown: false, state: 'normal', width: 0, height: 0, placed: false,
            scale: Math.max(1, scale),
        };
        if (kind === WindowKind.scene)
            createScene(w);
        else
            createFramed(w, title, width, height);
        windows[number] = w;
        if (w.modal) {
            const veil = document.createElement('div');
            veil.className = 'selka-veil';
            veil.style.zIndex = String(veilLayer);
            veil.style.display = 'none';
            // While the modal window is up, a press anywhere else only brings it back.
            veil.addEventListener('pointerdown', function (e) {
                e.preventDefault();
                activate(w);
            });
            veil.addEventListener('contextmenu', function (e) {
                e.preventDefault();
            });
            document.body.insertBefore(veil, w.element);
            w.veil = veil;
            w.element.style.zIndex = String(veilLayer + 1);
        }
        listenToPointer(w);
    }

    function show(number) {
        const w = windows[number];
        if (!w)
            return;
        w.element.style.display = '';
        if (w.veil)
            w.veil.style.display = '';
        if (w.state === 'minimized')
            w.state = w.element.classList.contains('selka-maximized') ? 'maximized' : 'normal';
        if (!w.placed && w.kind !== WindowKind.scene) {
            place(w);
            w.placed = true;
        }
        syncSize(w);
        w.shown = true;
        activate(w);
    }

    function destroy(number) {
        const w = windows[number];
        if (!w)
            return;
        windows[number] = null;
        w.element.remove();
        if (w.veil)
            w.veil.remove();
        for (let i = queue.length - 1; i >= 0; --i)
            if (queue[i].window === number)
                queue.splice(i, 1);
        if (active === w)
            activateFront();
    }

    // The program's new scale for a window, with its client size at normal size at that scale.
    function rescale(number, width, height, scale) {
        const w = windows[number];
        if (!w || w.kind === WindowKind.scene)
            return;
        w.scale = Math.max(1, scale);
        w.size = [width, height];
        applyScale(w);
        if (w.shown)
            keepOnScreen(w);
        syncSize(w);
    }

    function clientSize(number) {
        const w = windows[number];
        return w ? [w.width, w.height] : [0, 0];
    }

    // The boxes of `image`, the client area's picture in the canvas's own RGBA bytes, into the
    // canvas.
    function present(number, image, boxes) {
        const w = windows[number];
        if (!w)
            return;
        if (w.canvas.width !== image.width || w.canvas.height !== image.height) {
            w.canvas.width = image.width;
            w.canvas.height = image.height;
        }
        if (!w.context)
            w.context = w.canvas.getContext('2d', { alpha: false });
        for (const box of boxes)
            w.context.putImageData(image, 0, 0, box[0], box[1], box[2], box[3]);
        if (w.kind === WindowKind.scene)
            sceneShown();
    }

    function onKey(e) {
        let target = active;
        for (const w of windows)
            if (w && w.modal && w.shown)
                target = w; // the modal window takes every key
        if (!target || ended)
            return;
        const key = e.key === 'Enter' ? KeyCode.enter
            : e.key === ' ' ? KeyCode.space
            : e.key === 'Escape' ? KeyCode.escape
            : KeyCode.other;
        if (key !== KeyCode.other)
            e.preventDefault();
        push({ kind: Kind.key, window: target.number, key: key, shift: shiftState(e) });
    }

    // A window on screen after the viewport or the window changed size: a modal one centred on
    // its owner again, another moved back inside the viewport as far as it fits.
    function keepOnScreen(w) {
        if (w.modal) {
            place(w);
            return;
        }
        if (w.state !== 'normal')
            return;
        const frame = w.element;
        frame.style.left = Math.max(0, Math.min(frame.offsetLeft, innerWidth - frame.offsetWidth)) + 'px';
        frame.style.top = Math.max(0, Math.min(frame.offsetTop, innerHeight - frame.offsetHeight)) + 'px';
    }

    // The viewport changed (a phone turned, the browser window resized or zoomed): the windows
    // keep their size in device pixels and their frames' scale, and the program hears of it,
    // to choose its scale again.
    function onResize() {
        if (ended)
            return;
        chooseZoom();
        for (const w of windows) {
            if (!w)
                continue;
            applyScale(w);
            if (!w.shown)
                continue;
            keepOnScreen(w);
            syncSize(w);
        }
        push({ kind: Kind.screenChanged, window: -1 });
    }

    // A change of the device pixel ratio alone (the page moved to another screen) is a change of
    // the viewport too.
    function watchPixelRatio() {
        const query = matchMedia('(resolution: ' + deviceRatio() + 'dppx)');
        query.addEventListener('change', function () {
            onResize();
            watchPixelRatio();
        }, { once: true });
    }

    // The scale the program chooses for a screen of `ratio` and `width` x `height` device pixels:
    // the ratio rounded, halves up, lowered until the scene's 640 x 480 pixels fit.
    function programScale(ratio, width, height) {
        let scale = Math.max(1, Math.floor(ratio + 0.5));
        if (scale > 10)
            scale = 1;
        while (scale > 1 && (640 * scale > width || 480 * scale > height))
            --scale;
        return scale;
    }

    // Where a device pixel is too small to see (a ratio of 2 or more) on a touch screen, the
    // scene fills the viewport as far as its proportions allow: the program keeps the scale it
    // chooses for the screen, and the page shows its pixels `zoom` device pixels wide, with
    // nearest-neighbour sampling, the in-page windows and their input alike. The program sees a
    // viewport of as many of its pixels as fill the screen. Elsewhere the page keeps one canvas
    // pixel to a device pixel, as on the desktop.
    function chooseZoom() {
        zoom = 1;
        const ratio = deviceRatio();
        if (ratio >= 2 && matchMedia('(pointer: coarse)').matches) {
            const [width, height] = viewport();
            const fill = Math.min(width / 640, height / 480);
            zoom = Math.max(1, fill / programScale(ratio, width, height));
        }
        document.documentElement.classList.toggle('selka-zoomed', zoom > 1);
        suggestTurning();
    }

    // Upright, where the screen held sideways would show the scene larger, a line says so once,
    // for a few seconds, below the scene; it takes no input and goes when the screen is turned.
    function suggestTurning() {
        const note = document.querySelector('.selka-turn');
        const upright = Math.min(innerWidth / 640, innerHeight / 480);
        const sideways = Math.min(innerHeight / 640, innerWidth / 480);
        if (note && innerWidth > innerHeight)
            note.remove();
        if (turnNoted || zoom === 1 || innerHeight <= innerWidth || sideways <= upright * 1.05)
            return;
        turnNoted = true;
        const line = document.createElement('p');
        line.className = 'selka-turn';
        line.setAttribute('role', 'status');
        line.textContent = 'Turn the screen sideways for a larger picture.';
        line.addEventListener('animationend', function () {
            line.remove();
        });
        document.body.appendChild(line);
    }

    // Every press on the page is seen here first, in the capture phase: one that reaches no
    // window's canvas ends a run of clicks.
    function notePointerDown(e) {
        held.add(e.pointerId);
        if (!windows.some(function (w) { return w && w.canvas === e.target; }))
            push({ kind: Kind.pressedElsewhere, window: -1 });
    }

    function notePointerUp(e) {
        held.delete(e.pointerId);
        if (endScreen && held.size === 0)
            armEndScreen();
    }

    function init(buttonFace, doubleClickMs) {
        face = hex(buttonFace);
        endScreenGraceMs = doubleClickMs;
        document.documentElement.style.setProperty('--selka-face', face);
        chooseZoom();
        addEventListener('resize', onResize);
        watchPixelRatio();
        // A screen that becomes a touch screen, or stops being one (a convertible folded, a
        // keyboard docked), changes whether the page magnifies.
        matchMedia('(pointer: coarse)').addEventListener('change', onResize);
        addEventListener('pointerdown', notePointerDown, true);
        addEventListener('pointerup', notePointerUp, true);
        addEventListener('pointercancel', notePointerUp, true);
        addEventListener('blur', function () {
            held.clear();
            if (endScreen)
                armEndScreen();
        });
        addEventListener('keydown', onKey);
    }

    // The icon is kept as a small canvas; its PNG, for the tab and the title bars, is encoded by
    // the browser in the background (toBlob). Neither is made before the first frame: the
    // pixels are kept until then, or until a title bar asks for the icon, which then encodes it
    // at once.
    function setIcon(argb, width, height) {
        iconPixels = { argb: argb.slice(), width: width, height: height };
        firstFrame.then(function () {
            setTimeout(drawIcon, 0);
        });
    }

    function drawIcon() {
        if (iconCanvas || !iconPixels)
            return iconCanvas;
        const argb = iconPixels.argb, width = iconPixels.width, height = iconPixels.height;
        iconPixels = null;
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const context = canvas.getContext('2d');
        const image = context.createImageData(width, height);
        const out = new Uint32Array(image.data.buffer);
        for (let i = 0; i < width * height; ++i) {
            const p = argb[i];
            out[i] = (p & 0xFF000000) | (p & 0xFF) << 16 | (p & 0xFF00) | (p >>> 16 & 0xFF);
        }
        context.putImageData(image, 0, 0);
        iconCanvas = canvas;
        canvas.toBlob(function (blob) {
            if (!iconUrl)
                iconUrl = blob ? URL.createObjectURL(blob) : canvas.toDataURL('image/png');
            const favicon = document.querySelector('link[rel="icon"]');
            if (favicon)
                favicon.href = iconUrl;
        }, 'image/png');
        return iconCanvas;
    }

    function iconPicture() {
        if (!iconUrl && drawIcon())
            iconUrl = iconCanvas.toDataURL('image/png');
        return iconUrl;
    }

    // The end screen takes input a moment after every pointer held at the end has come up.
    function armEndScreen() {
        const screen = endScreen;
        endScreen = null;
        setTimeout(function () {
            screen.inert = false;
            screen.classList.add('selka-ready');
        }, endScreenGraceMs);
    }

    // The quiet end: every window is gone; a line and a link that plays the demo again. The
    // press, tap or key that ended the demo must not reach the link: the screen is inert until
    // the pointers held then are up and the click that follows a tap has passed, and the link
    // stands in the upper half of the page, clear of where the message window's OK was.
    function end() {
        ended = true;
        queue.length = 0;
        for (let i = 0; i < windows.length; ++i)
            destroy(i);
        const screen = document.createElement('div');
        screen.className = 'selka-end';
        const line = document.createElement('p');
        line.textContent = 'The demo has ended.';
        const again = document.createElement('a');
        again.href = location.href.split('#')[0];
        again.textContent = 'Play again';
        const p = document.createElement('p');
        p.appendChild(again);
        screen.appendChild(line);
        screen.appendChild(p);
        screen.inert = true;
        document.body.appendChild(screen);
        endScreen = screen;
        if (held.size === 0)
            armEndScreen();
    }

    return {
        init: init, setIcon: setIcon, create: create, frameSize: frameSize, viewport: viewport,
        place: setPlace, show: show, destroy: destroy, rescale: rescale,
        clientSize: clientSize, present: present, pixelRatio: deviceRatio, nextInput: nextInput,
        wait: wait, end: end, firstFrame: firstFrame,
    };
})();

// The build's version, in the address the page asked for this script by (selka.js?v=...): the
// .wasm is asked for with the same, so that no cache pairs this script with another build's.
(function () {
    const script = typeof document !== 'undefined' ? document.currentScript : null;
    const version = script && script.src ? new URL(script.src).search : '';
    Module['locateFile'] = function (file, prefix) {
        return prefix + file + version;
    };
    // The page's head asked for the .wasm before this script came and has compiled it as it
    // arrived (`selkaCode`, in index.html). Where it could not (a browser without streaming
    // compilation, or a server that does not send the file as application/wasm), its bytes
    // are compiled here.
    if (typeof selkaCode === 'undefined')
        return;
    Module['instantiateWasm'] = function (imports, receive) {
        const fromBytes = function () {
            return fetch(Module['locateFile']('selka.wasm', ''), { credentials: 'same-origin' })
                .then(function (response) {
                    if (!response.ok)
                        throw new Error('selka.wasm: HTTP ' + response.status);
                    return response.arrayBuffer();
                })
                .then(function (bytes) {
                    return WebAssembly.compile(bytes);
                });
        };
        (selkaCode || Promise.reject()).catch(fromBytes).then(function (module) {
            return WebAssembly.instantiate(module, imports).then(function (instance) {
                receive(instance, module);
            });
        }).catch(function (reason) {
            abort(reason);
        });
        return {};
    };
})();

// Offline play, where the browser allows a service worker (a secure origin: https, or
// localhost): once the page has loaded and shows the scene, the worker beside it keeps this
// build's files; sooner, its downloads would compete with the page's own start. Elsewhere the
// page plays as it is.
if (typeof navigator !== 'undefined' && 'serviceWorker' in navigator) {
    const loaded = new Promise(function (resolve) {
        addEventListener('load', resolve);
    });
    Promise.all([loaded, SelkaPage.firstFrame]).then(function () {
        return navigator.serviceWorker.register('sw.js');
    }).catch(function () {
        // no offline play (a file: page, or workers turned off): the page plays on
    });
}

// A page that cannot run the program says so instead of staying empty.
Module['onAbort'] = function () {
    const note = document.createElement('p');
    note.className = 'selka-note';
    note.textContent = 'The demo could not start in this browser.';
    document.body.appendChild(note);
};
