#!/usr/bin/env python3
"""Draws Buzzline's icon in the game's look: a yellow saw blade with a dark violet hub on the
menu's lavender-to-violet sky, full bleed (so a phone may cut it to any shape).

    icon.py SIZE OUT.png

Edges are smoothed by their distance to the shape, one sample per pixel; only the standard
library is used (the PNG is written with zlib)."""
import math
import struct
import sys
import zlib

SKY = [(0.0, (0xba, 0xca, 0xf3)), (0.35, (0xc3, 0xa5, 0xf6)), (0.6, (0xb3, 0x98, 0xf9)), (1.0, (0x6c, 0x4d, 0xff))]
BLADE = (0xff, 0xd2, 0x3f)
BLADE_SHADE = (0xff, 0xb8, 0x00)
HUB = (0x1b, 0x14, 0x40)
SHADOW = (0x5b, 0x3f, 0xd9)
TEETH = 12


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def sky(v):
    for (t0, c0), (t1, c1) in zip(SKY, SKY[1:]):
        if v <= t1:
            return mix(c0, c1, (v - t0) / (t1 - t0))
    return SKY[-1][1]


def coverage(distance, pixel):
    """How much of a pixel lies inside a shape whose edge is `distance` away (negative inside)."""
    return min(1.0, max(0.0, 0.5 - distance / pixel))


def blade_distance(x, y):
    """Distance (in icon units, roughly) to the blade's toothed rim: each tooth rises slowly
    along the turn and drops sharply, as a saw's teeth do."""
    r = math.hypot(x, y)
    turn = (math.atan2(y, x) / (2 * math.pi)) % 1.0
    along = (turn * TEETH) % 1.0
    rim = 0.30 + 0.075 * along
    return r - rim


def pixel(px, py, size):
    unit = 1.0 / size
    x = (px + 0.5) / size - 0.5
    y = (py + 0.5) / size - 0.5
    colour = sky((py + 0.5) / size)
    # The blade's shadow, dropped down and to the right as the menu's title shadow is.
    colour = mix(colour, SHADOW, 0.55 * coverage(blade_distance(x - 0.02, y - 0.03), unit))
    inside = coverage(blade_distance(x, y), unit)
    if inside > 0.0:
        # The blade is lit from above: its lower half a deeper yellow.
        face = mix(BLADE, BLADE_SHADE, min(1.0, max(0.0, (y + 0.1) / 0.5)))
        colour = mix(colour, face, inside)
    r = math.hypot(x, y)
    colour = mix(colour, HUB, coverage(r - 0.115, unit))
    colour = mix(colour, BLADE, coverage(r - 0.04, unit))
    return bytes(int(round(c)) for c in colour)


def png(size):
    rows = bytearray()
    for py in range(size):
        rows.append(0)
        for px in range(size):
            rows += pixel(px, py, size)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: icon.py SIZE OUT.png")
    size = int(sys.argv[1])
    if not 16 <= size <= 1024:
        sys.exit("icon.py: SIZE must be from 16 to 1024")
    with open(sys.argv[2], "wb") as out:
        out.write(png(size))


if __name__ == "__main__":
    main()
