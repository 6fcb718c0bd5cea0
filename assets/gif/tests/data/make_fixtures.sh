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
