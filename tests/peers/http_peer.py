#!/usr/bin/python3
"""Local HTTP server for the SMS gateway tests: records the request line of every
request, one per line, in arrival order, and answers with a fixed status.

Prints "PORT <n>" once it listens on 127.0.0.1. --delay holds every answer back (for
time-out tests); requests are served one at a time, so the log keeps their order.
"""
import argparse
import sys
import time
from http.server import BaseHTTPRequestHandler, HTTPServer


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--log", required=True)
    p.add_argument("--status", type=int, default=200)
    p.add_argument("--delay", type=float, default=0.0)
    p.add_argument("--port", type=int, default=0, help="a fixed port (a server that comes back)")
    return p.parse_args()


def main():
    args = parse_args()
    log = open(args.log, "ab", buffering=0)

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            # http.server decodes the line as Latin-1: encoding it back gives the bytes sent.
            log.write(self.requestline.encode("latin-1") + b"\n")
            if args.delay:
                time.sleep(args.delay)
            body = b"OK\n"
            try:
                self.send_response(args.status)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass

        def log_message(self, *a):
            pass

    server = HTTPServer(("127.0.0.1", args.port), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
