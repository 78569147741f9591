"""The built site on localhost, as a web host serves it: text and the plain
program and package gzipped where the browser accepts it; the .gz files are
packed already and go as they are.

    python3 web/serve.py PORT SITE_DIR      (scripts/web.sh --serve runs it)
"""
import gzip
import http.server
import io
import os
import sys

PACK = {'.html', '.js', '.wasm', '.data', '.json'}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.gz': 'application/gzip', '.js': 'text/javascript'}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if (os.path.splitext(path)[1] not in PACK or not os.path.isfile(path)
                or 'gzip' not in self.headers.get('Accept-Encoding', '')):
            return super().send_head()
        with open(path, 'rb') as f:
            body = gzip.compress(f.read(), 9)
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        return io.BytesIO(body)


if __name__ == '__main__':
    PORT, ROOT = int(sys.argv[1]), sys.argv[2]
    http.server.ThreadingHTTPServer(('127.0.0.1', PORT), Handler).serve_forever()
