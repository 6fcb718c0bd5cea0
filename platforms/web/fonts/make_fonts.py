#!/usr/bin/python3
"""Makes the page's faces from Debian's Liberation Sans 2 (fonts-liberation2): printable ASCII
only, without hinting, kerning or other layout features, renamed "Selka Sans" as the font's
licence asks of a modified version. selka-sans.ttf and selka-sans-bold.ttf are built into the
web program, which sets its text with them; selka-sans-bold.woff2 is served for the title bars
the page draws. The outputs are committed; run this again (it needs python3-fonttools and
python3-brotli) only to change them.

    platforms/web/fonts/make_fonts.py [SOURCE_DIR]
"""
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

here = os.path.dirname(os.path.abspath(__file__))
source = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/fonts/truetype/liberation2'

outputs = (('Regular', 'selka-sans.ttf', None), ('Bold', 'selka-sans-bold.ttf', None),
           ('Bold', 'selka-sans-bold.woff2', 'woff2'))
for style, output, flavor in outputs:
    options = subset.Options()
    options.layout_features = []
    options.hinting = False
    # A character the faces lack shows as the missing-glyph box rather than as nothing.
    options.notdef_outline = True
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
    options.flavor = flavor
    options.drop_tables += ['FFTM', 'kern']
    if flavor is None:
        # What the program's rasterizer reads is outlines, advances and the line's metrics.
        options.drop_tables += ['GDEF', 'GPOS', 'GSUB', 'gasp']
        options.glyph_names = False
    font = TTFont(os.path.join(source, f'LiberationSans-{style}.ttf'))
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F))
    subsetter.subset(font)
    names = font['name']
    version = names.getDebugName(5)
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 17):
            names.removeNames(nameID=record.nameID)
    names.setName('Selka Sans', 1, 3, 1, 0x409)
    names.setName(f'Selka Sans {style}', 4, 3, 1, 0x409)
    names.setName(f'SelkaSans-{style}', 6, 3, 1, 0x409)
    names.setName(f'Selka Sans {style}; a subset of Liberation Sans {style}, {version}', 3, 3, 1, 0x409)
    subset.save_font(font, os.path.join(here, output), options)
    print(f'{output}: {os.path.getsize(os.path.join(here, output))} bytes')
