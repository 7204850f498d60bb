#!/usr/bin/env python3
"""Draws Scrivet's icons: a written page with a spiral binding along its top
edge, as 16-colour (4 bits per pixel) images.

    res/scrivet.ico        32 x 32 and 16 x 16 (the large icon group)
    res/scrivet_small.ico  the same 16 x 16 (the small icon group)

Run it from the project folder to redraw them: python3 tools/make-icons.py
"""
import struct
import sys
from pathlib import Path

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, NAVY, SILVER, GREY, BLUE, WHITE = 0, 4, 7, 8, 12, 15
CLEAR = None

# One character a pixel: '.' clear, '#' outline, ' ' paper, '=' writing,
# 'o' a ring of the binding, '-' the paper's shadow.
INK = {'.': CLEAR, '#': BLACK, ' ': WHITE, '=': NAVY, 'o': GREY, '-': SILVER}

LARGE = [
    "................................",
    "......o...o...o...o...o.........",
    ".....o.o.o.o.o.o.o.o.o.o........",
    "....##o###o###o###o###o####.....",
    "....#.o...o...o...o...o...#-....",
    "....#                     #-....",
    "....#                     #-....",
    "....#   ==============    #-....",
    "....#                     #-....",
    "....#   ================  #-....",
    "....#                     #-....",
    "....#   ===============   #-....",
    "....#                     #-....",
    "....#   ================  #-....",
    "....#                     #-....",
    "....#   ============      #-....",
    "....#                     #-....",
    "....#   ================  #-....",
    "....#                     #-....",
    "....#   ==============    #-....",
    "....#                     #-....",
    "....#   ================  #-....",
    "....#                     #-....",
    "....#   ==========        #-....",
    "....#                     #-....",
    "....#                     #-....",
    "....#                     #-....",
    "....#                     #-....",
    "....#######################-....",
    ".....-----------------------....",
    "................................",
    "................................",
]

SMALL = [
    "................",
    "...o.o.o.o.o....",
    "..#o#o#o#o#o##..",
    "..#.........#-..",
    "..#  ====   #-..",
    "..#         #-..",
    "..#  ====== #-..",
    "..#         #-..",
    "..#  =====  #-..",
    "..#         #-..",
    "..#  ====== #-..",
    "..#         #-..",
    "..#  ===    #-..",
    "..###########-..",
    "...-----------..",
    "................",
]


def image(rows):
    """The icon image record: header, palette, colour bits and mask."""
    size = len(rows)
    assert all(len(row) == size for row in rows), 'every row is as wide as the image is high'
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    colour, mask = b'', b''
    for row in reversed(rows):  # bottom-up
        pixels = [INK[c] for c in row]
        line = bytearray()
        for i in range(0, size, 2):
            hi, lo = (p if p is not None else BLACK for p in pixels[i:i + 2])
            line.append(hi << 4 | lo)
        colour += bytes(line).ljust((len(line) + 3) // 4 * 4, b'\0')
        bits = bytearray((size + 7) // 8)
        for i, p in enumerate(pixels):
            if p is None:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits).ljust((len(bits) + 3) // 4 * 4, b'\0')
    return len(rows), header + palette + colour + mask


def icon_file(images):
    """An .ico file holding the given images."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b''
    for size, bits in images:
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(bits), offset + len(data))
        data += bits
    return out + data


def main():
    res = Path(sys.argv[1] if len(sys.argv) > 1 else 'res')
    large, small = image(LARGE), image(SMALL)
    (res / 'scrivet.ico').write_bytes(icon_file([large, small]))
    (res / 'scrivet_small.ico').write_bytes(icon_file([small]))


if __name__ == '__main__':
    main()
