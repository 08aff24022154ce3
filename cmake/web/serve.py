#!/usr/bin/env python3
"""Serves the web build (scripts/web) on 127.0.0.1, sending the precompressed copy of a file
(.br, else .gz) to a browser that takes that encoding, with the file's own type.

    serve.py DIR PORT

Files asked for with the build's version (?v=...) never change: browsers may keep them for a
year. The page, the service worker and the manifest are checked again at every visit."""
import http.server
import os
import sys
import urllib.parse

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".webmanifest": "application/manifest+json", ".png": "image/png"}


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def do_GET(self):
        self.send(body=True)

    def do_HEAD(self):
        self.send(body=False)

    def send(self, body):
        url = urllib.parse.urlsplit(self.path)
        name = urllib.parse.unquote(url.path).lstrip("/") or "index.html"
        path = os.path.realpath(os.path.join(self.root, name))
        if not path.startswith(self.root + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        accepted = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        encoding = None
        for ext, coding in ((".br", "br"), (".gz", "gzip")):
            if coding in accepted and os.path.isfile(path + ext):
                path, encoding = path + ext, coding
                break
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        versioned = "v=" in url.query
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if versioned else "no-cache")
        self.end_headers()
        if body:
            self.wfile.write(data)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: serve.py DIR PORT")
    Handler.root = os.path.realpath(sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[2])), Handler)
    print("web: serving http://127.0.0.1:%s/ (Ctrl-C stops)" % sys.argv[2], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
