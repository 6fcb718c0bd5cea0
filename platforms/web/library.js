// The functions of platforms/web/page_api.h: they convert between the program's memory and the page's
// values and leave the rest to SelkaPage (page.js).

mergeInto(LibraryManager.library, {
    selka_page_init: function (buttonFace, doubleClickMs) {
        SelkaPage.init(buttonFace >>> 0, doubleClickMs);
    },
    selka_page_set_icon: function (argb, width, height) {
        SelkaPage.setIcon(HEAPU32.subarray(argb >> 2, (argb >> 2) + width * height), width, height);
    },
    selka_page_create: function (window, kind, title, width, height, owner, scale) {
        SelkaPage.create(window, kind, UTF8ToString(title), width, height, owner, scale);
    },
    selka_page_rescale: function (window, width, height, scale) {
        SelkaPage.rescale(window, width, height, scale);
    },
    selka_page_frame_size: function (window, size) {
        const [width, height] = SelkaPage.frameSize(window);
        HEAP32[size >> 2] = width;
        HEAP32[(size >> 2) + 1] = height;
    },
    selka_page_viewport: function (size) {
        const [width, height] = SelkaPage.viewport();
        HEAP32[size >> 2] = width;
        HEAP32[(size >> 2) + 1] = height;
    },
    selka_page_place: function (window, x, y) {
        SelkaPage.place(window, x, y);
    },
    selka_page_show: function (window) {
        SelkaPage.show(window);
    },
    selka_page_destroy: function (window) {
        SelkaPage.destroy(window);
    },
    selka_page_client_size: function (window, size) {
        const [width, height] = SelkaPage.clientSize(window);
        HEAP32[size >> 2] = width;
        HEAP32[(size >> 2) + 1] = height;
    },
    selka_page_present: function (window, rgba, width, height, rects, count) {
        const boxes = [];
        for (let i = 0; i < count; ++i) {
            const at = (rects >> 2) + 4 * i;
            boxes.push([HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]]);
        }
        // A view of the program's memory, not a copy: the page copies the boxes into the canvas.
        const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 4 * width * height),
                                    width, height);
        SelkaPage.present(window, image, boxes);
    },
    selka_page_now: function () {
        return performance.now();
    },
    selka_page_pixel_ratio: function () {
        return SelkaPage.pixelRatio();
    },
    selka_page_next_input: function (input) {
        const next = SelkaPage.nextInput();
        if (!next)
            return 0;
        const at = input >> 2;
        HEAP32[at] = next.kind;
        HEAP32[at + 1] = next.window;
        HEAP32[at + 2] = next.x || 0;
        HEAP32[at + 3] = next.y || 0;
        HEAP32[at + 4] = next.button || 0;
        HEAP32[at + 5] = next.key || 0;
        HEAP32[at + 6] = next.buttons || 0;
        HEAP32[at + 7] = next.shift || 0;
        HEAP32[at + 8] = next.at || 0;
        HEAP32[at + 9] = next.pageX || 0;
        HEAP32[at + 10] = next.pageY || 0;
        return 1;
    },
    // Unwinds the program's stack (Asyncify) and resumes it when the page wakes it.
    selka_page_wait: function (ms) {
        return Asyncify.handleSleep(function (wakeUp) {
            SelkaPage.wait(ms, wakeUp);
        });
    },
    selka_page_end: function () {
        SelkaPage.end();
    },
});
