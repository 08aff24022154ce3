#!/usr/bin/env python3
"""Finishes the web build in OUT (scripts/web runs it after the link):

  - the icons (192 and 512 pixels, cmake/web/icon.py) and the web app manifest;
  - the build's version (a hash of every file it serves) and the sizes of the files the page
    downloads, written into index.html so that its loading bar counts real bytes;
  - the service worker with this version's file list;
  - a brotli (.br) and a gzip (.gz) copy of every served file, for servers that send them
    as they are (scripts/web's server, or nginx's brotli_static and gzip_static).

    finish.py OUT
"""
import gzip
import hashlib
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DOWNLOADS = ["buzzline.js", "buzzline.wasm", "buzzline.data"]
ICONS = [192, 512]


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as out:
        out.write(data)
    os.replace(tmp, path)


def manifest():
    return {
        "name": "Buzzline",
        "short_name": "Buzzline",
        "description": "Grow your saws, slice everything: a 3D arcade runner for touch screens.",
        "start_url": "./",
        "scope": "./",
        "display": "fullscreen",
        "orientation": "portrait",
        "background_color": "#b398f9",
        "theme_color": "#5b3fd9",
        "icons": [{"src": "icon-%d.png" % s, "sizes": "%dx%d" % (s, s), "type": "image/png", "purpose": "any maskable"}
                  for s in ICONS],
    }


def compress(path):
    # Brotli's best level takes seconds on the program: a copy newer than its file is kept.
    if all(os.path.exists(path + ext) and os.path.getmtime(path + ext) >= os.path.getmtime(path) for ext in (".br", ".gz")):
        return
    with open(path, "rb") as f:
        data = f.read()
    write(path + ".gz", gzip.compress(data, compresslevel=9, mtime=0))
    subprocess.run(["brotli", "-f", "-q", "11", "-o", path + ".br", path], check=True)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: finish.py OUT")
    out = sys.argv[1]
    for name in DOWNLOADS + ["index.html"]:
        if not os.path.isfile(os.path.join(out, name)):
            sys.exit("finish.py: %s has no %s: link the program first" % (out, name))

    for size in ICONS:
        icon = os.path.join(out, "icon-%d.png" % size)
        subprocess.run([sys.executable, os.path.join(HERE, "icon.py"), str(size), icon], check=True)
    write(os.path.join(out, "manifest.webmanifest"), (json.dumps(manifest(), indent=2) + "\n").encode())

    with open(os.path.join(HERE, "index.html"), encoding="utf-8") as f:
        page = f.read()
    served = DOWNLOADS + ["manifest.webmanifest"] + ["icon-%d.png" % s for s in ICONS]
    digest = hashlib.sha256(page.encode())
    for name in served:
        with open(os.path.join(out, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    version = digest.hexdigest()[:16]
    sizes = {name: os.path.getsize(os.path.join(out, name)) for name in DOWNLOADS}
    build = json.dumps({"version": version, "sizes": sizes})
    page, count = re.subn(r"/\*build\*/.*?/\*end\*/", lambda _: "/*build*/" + build + "/*end*/", page, count=1)
    if count != 1:
        sys.exit("finish.py: index.html has no /*build*/ ... /*end*/ to fill in")
    write(os.path.join(out, "index.html"), page.encode())

    with open(os.path.join(HERE, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    cached = ["./"] + ["%s?v=%s" % (name, version) for name in DOWNLOADS] + served[len(DOWNLOADS):]
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(cached))
    write(os.path.join(out, "sw.js"), worker.encode())

    for name in ["index.html", "sw.js"] + served:
        compress(os.path.join(out, name))
    print("web: version %s" % version)


if __name__ == "__main__":
    main()
