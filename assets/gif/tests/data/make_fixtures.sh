#!/usr/bin/env bash
# Regenerates the GIF fixtures of the decoder's tests with ImageMagick (and python3 for the two
# files that rearrange an ImageMagick file's blocks). The fixtures are committed; run this only to
# change them. Usage: assets/gif/tests/data/make_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert

# 256 colours, dithered: minimum code size 8 and several clear codes.
"$convert" -seed 7 -size 200x150 plasma:fractal -dither FloydSteinberg -colors 256 dithered_256.gif
# Odd sizes, interlaced: rows in four passes that do not divide evenly.
"$convert" -size 61x37 gradient:red-blue -interlace GIF -colors 16 interlaced_16.gif
# Small palettes: minimum code sizes 2 to 7.
for n in 2 4 8 16 32 64 128; do
    "$convert" -seed "$n" -size 47x29 plasma:fractal -dither FloydSteinberg -colors "$n" \
        "palette_$n.gif"
done
# A transparent colour: white turned transparent.
"$convert" -size 40x30 xc:white -fill navy -draw 'ellipse 20,15 15,9 0,360' \
    -transparent white transparent.gif
# Three frames: the first is a full frame, the later ones differ.
"$convert" -delay 10 -size 30x20 xc:red xc:green xc:blue -loop 0 frames.gif
# A first image smaller than the logical screen, at an offset.
"$convert" -size 20x10 xc:orange -background none -set page 50x40+12+7 offset_frame.gif
# The first 200 bytes of transparent.gif: a file that ends inside its image data.
head -c 200 transparent.gif > truncated.gif

# The same picture with its colour table moved from the screen to the image, and the global
# table flag cleared: a file with a local colour table alone.
python3 - <<'PY'
data = bytearray(open("palette_16.gif", "rb").read())
packed = data[10]
assert packed & 0x80
size = 3 * (2 << (packed & 7))
table = data[13:13 + size]
rest = data[13 + size:]
out = bytearray(data[:10]) + bytes([0, data[11], data[12]])
i = 0
while rest[i] == 0x21:  # extensions before the image
    j = i + 2
    while rest[j]:
        j += rest[j] + 1
    i = j + 1
assert rest[i] == 0x2C
out += rest[:i + 9] + bytes([rest[i + 9] | 0x80 | (packed & 7)]) + table + rest[i + 10:]
open("local_table_only.gif", "wb").write(out)
PY

# A first image that reaches past the screen's right and bottom edges: palette_8.gif (47 x 29)
# put at 5, 3 on a 40 x 24 screen, and interlaced_16.gif (61 x 37) at 3, 2 on a 50 x 30 one;
# and an interlaced image inside a larger screen: interlaced_16.gif at 4, 5 on a 70 x 45 one.
python3 - <<'PY'
import struct
def place(source, target, screen, at):
    data = bytearray(open(source, "rb").read())
    data[6:10] = struct.pack("<HH", *screen)
    packed = data[10]
    i = 13 + (3 * (2 << (packed & 7)) if packed & 0x80 else 0)
    while data[i] == 0x21:  # extensions before the image
        j = i + 2
        while data[j]:
            j += data[j] + 1
        i = j + 1
    assert data[i] == 0x2C
    data[i + 1:i + 5] = struct.pack("<HH", *at)
    open(target, "wb").write(data)
place("palette_8.gif", "past_edge.gif", (40, 24), (5, 3))
place("interlaced_16.gif", "past_edge_interlaced.gif", (50, 30), (3, 2))
place("interlaced_16.gif", "interlaced_offset.gif", (70, 45), (4, 5))
PY

# Two colours with an LZW minimum code size of 1, which ImageMagick never writes: our own encoder,
# with a clear code half way. It sizes the codes as a decoder reads them: after a clear code the
# first is 2 bits wide, then 3, one more each time the next free entry reaches a power of two.
python3 - <<'PY'
import struct
def lzw(indices, min_size, clear_at):
    clear, end = 1 << min_size, (1 << min_size) + 1
    codes = []
    state = {"width": min_size + 1, "next": clear + 2, "prev": False}
    def emit(code):
        codes.append((code, state["width"]))
        if code == clear:
            state.update(width=min_size + 1, next=clear + 2, prev=False)
            return
        if state["prev"]:
            if state["next"] < 4096:
                state["next"] += 1
                if state["next"] == 1 << state["width"] and state["width"] < 12:
                    state["width"] += 1
        elif state["next"] == 1 << state["width"]:
            state["width"] += 1
        state["prev"] = True
    def reset():
        return {(i,): i for i in range(clear)}, clear + 2
    table, free = reset()
    emit(clear)
    w = ()
    for k, px in enumerate(indices):
        if k == clear_at:
            emit(table[w])
            emit(clear)
            table, free = reset()
            w = ()
        if w + (px,) in table:
            w += (px,)
            continue
        emit(table[w])
        if free < 4096:
            table[w + (px,)] = free
            free += 1
        w = (px,)
    emit(table[w])
    emit(end)
    out, bits, count = bytearray(), 0, 0
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits)
    return bytes(out)
w, h = 64, 48
pixels = [((x * x + 3 * y * y) // 37 + x // 5) & 1 for y in range(h) for x in range(w)]
data = lzw(pixels, 1, len(pixels) // 2)
gif = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0x80, 0, 0))
gif += bytes([0x00, 0x00, 0x80, 0xFF, 0xDC, 0x00])  # navy, yellow
gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x01"
for i in range(0, len(data), 255):
    gif += bytes([len(data[i:i + 255])]) + data[i:i + 255]
gif += b"\x00\x3B"
open("min_code_size_1.gif", "wb").write(gif)
PY

# Large declarations with little data: a 16384 x 16384 screen with one 1 x 1 image (35 bytes),
# and a 16384 x 16384 image whose 24 KB of data begin with an invalid code (7, with 6 the next
# free entry), just long enough for the LZW codes to hold that many pixels.
python3 - <<'PY'
import struct
gif = b"GIF89a" + struct.pack("<HHBBB", 16384, 16384, 0x80, 0, 0) + bytes(3) + b"\xFF" * 3
gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00\x3B"
assert len(gif) == 35
open("huge_screen.gif", "wb").write(gif)
data = b"\xFF" * 24576
gif = bytearray(b"GIF89a" + struct.pack("<HHBBB", 16384, 16384, 0x81, 0, 0))
gif += bytes([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255])
gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, 16384, 16384, 0) + b"\x02"
for i in range(0, len(data), 255):
    gif += bytes([len(data[i:i + 255])]) + data[i:i + 255]
gif += b"\x00\x3B"
open("huge_image_bad_first_code.gif", "wb").write(gif)
PY
