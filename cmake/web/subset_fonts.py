#!/usr/bin/env python3
"""Cuts the web build's fonts down to the letters the game can show (fonttools' subsetter).

    subset_fonts.py SOURCE_DIR OUT_DIR FONT.ttf...

The letters: all of printable ASCII (every digit, every name the game writes out in code),
the marks a number may be grouped with in some locales, the ellipsis, and every other letter
that appears in a scene, template or other asset file, or in the game's and the interface's
sources. Hinting goes (the text is baked by stb_truetype, which does not use it); kerning
stays (both its tables). Each font is written to OUT_DIR under its own file name."""
import os
import subprocess
import sys

SCANNED = [("assets", (".json",)), ("game", (".cpp", ".h")), ("engine/ui", (".cpp", ".h")),
           ("engine/text", (".cpp", ".h")), ("app", (".cpp", ".h"))]
EXTRA = "\u00a0\u202f\u2019\u2212\u2026\ufffd"


def letters(source):
    found = set(chr(c) for c in range(0x20, 0x7F)) | set(EXTRA)
    for folder, endings in SCANNED:
        for base, _, names in os.walk(os.path.join(source, folder)):
            for name in names:
                if not name.endswith(endings):
                    continue
                with open(os.path.join(base, name), encoding="utf-8", errors="ignore") as f:
                    found.update(c for c in f.read() if ord(c) >= 0xA0)
    return "".join(sorted(found))


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: subset_fonts.py SOURCE_DIR OUT_DIR FONT.ttf...")
    source, out, fonts = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    text_file = os.path.join(out, "letters.txt")
    with open(text_file, "w", encoding="utf-8") as f:
        f.write(letters(source))
    for font in fonts:
        target = os.path.join(out, os.path.basename(font))
        subprocess.run(["pyftsubset", font, "--text-file=" + text_file,
                        "--output-file=" + target + ".tmp", "--no-hinting", "--layout-features=kern", "--legacy-kern",
                        "--drop-tables+=DSIG,FFTM,GSUB,MATH"], check=True)
        os.replace(target + ".tmp", target)


if __name__ == "__main__":
    main()
