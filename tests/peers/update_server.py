#!/usr/bin/env python3
"""Local update server for the updater tests.

Serves the files under --root on 127.0.0.1 at a free port and prints
"PORT <n>" once it listens. A query "?slow=MS" sends the file in small pieces
with MS milliseconds between them. Each request is appended to --log as
"<path> | <Cache-Control header>". The server ends when its stdin closes or
after --lifetime seconds, whichever comes first.
"""
import argparse
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def make_handler(root, log_path):
    root = os.path.realpath(root)
    log_lock = threading.Lock()

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, fmt, *args):
            pass

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            path = urllib.parse.unquote(url.path)
            if log_path:
                with log_lock, open(log_path, "a", encoding="utf-8") as log:
                    log.write("%s | %s\n" % (path, self.headers.get("Cache-Control", "")))
            full = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if not full.startswith(root + os.sep) or not os.path.isfile(full):
                self.send_error(404)
                return
            with open(full, "rb") as f:
                body = f.read()
            query = urllib.parse.parse_qs(url.query)
            delay = int(query.get("slow", ["0"])[0]) / 1000.0
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                if delay <= 0:
                    self.wfile.write(body)
                    return
                for i in range(0, len(body), 512):
                    self.wfile.write(body[i:i + 512])
                    self.wfile.flush()
                    time.sleep(delay)
            except (BrokenPipeError, ConnectionResetError):
                pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log")
    parser.add_argument("--lifetime", type=float, default=300)
    args = parser.parse_args()

    server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(args.root, args.log))
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()  # returns when the test closes the pipe or dies
        server.shutdown()

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Timer(args.lifetime, server.shutdown).start()
    server.serve_forever()
    os._exit(0)


if __name__ == "__main__":
    main()
