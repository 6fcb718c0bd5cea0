// The first frame's anchor: the least a page of this toolchain and these flags can show. It fills a
// canvas of the scene's size (the viewport's device pixels) with one colour, through the same
// kind of copy as the program's page (pixels in the program's memory, put into the canvas), and
// ends. Timing its first frame against the program's tells what the program itself costs.

#include <cstdint>
#include <emscripten.h>
#include <vector>

// The viewport's whole device pixels, and a canvas of that size filling it.
EM_JS(void, anchor_canvas, (int* size), {
    const ratio = window.devicePixelRatio || 1;
    const canvas = document.createElement('canvas');
    canvas.className = 'selka-scene';
    canvas.width = Math.floor(innerWidth * ratio + 1e-6);
    canvas.height = Math.floor(innerHeight * ratio + 1e-6);
    canvas.style.width = canvas.width / ratio + 'px';
    canvas.style.height = canvas.height / ratio + 'px';
    document.body.appendChild(canvas);
    HEAP32[size >> 2] = canvas.width;
    HEAP32[(size >> 2) + 1] = canvas.height;
});

// 0x00RRGGBB pixels into the canvas's RGBA bytes, as the program's page converts them.
EM_JS(void, anchor_present, (const std::uint32_t* pixels, int width, int height), {
    const canvas = document.querySelector('canvas.selka-scene');
    const context = canvas.getContext('2d', {alpha : false});
    const image = context.createImageData(width, height);
    const out = new Uint32Array(image.data.buffer);
    const from = pixels >> 2;
    for (let i = 0; i < width * height; ++i) {
        const p = HEAPU32[from + i];
        out[i] = 0xFF000000 | (p & 0xFF) << 16 | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
    context.putImageData(image, 0, 0);
});

int main() {
    int size[2] = {0, 0};
    anchor_canvas(size);
    const std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size[0]) * size[1], 0xC0C0C0);
    anchor_present(pixels.data(), size[0], size[1]);
    return 0;
}
