#!/usr/bin/python3
"""Local HTTPS server that speaks the WhatsApp Business Cloud API's request and answer shapes,
for the WhatsApp tests. Every request is recorded as one JSON line in --log: method, path,
headers, the body as text, the parsed JSON body and, for uploads, the multipart parts.

POST /<version>/<phone id>/messages answers like the API: {"messages": [{"id": "wamid.N"}]},
or, when --answers names the message's "to" number, that status and body (the error kinds).
POST /<version>/<phone id>/media stores nothing and answers {"id": "media.N"}.
A request without "Authorization: Bearer <--token>" gets the API's 401 for a bad token.

Prints "PORT <n>" once it listens on 127.0.0.1; TLS with the given certificate and key.
"""
import argparse
import base64
import email.parser
import email.policy
import json
import ssl
import sys
from http.server import BaseHTTPRequestHandler, HTTPServer


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--token", required=True)
    p.add_argument("--answers", help="JSON file: {to: {status: n, body: {...}}}")
    return p.parse_args()


def multipart_parts(content_type, body):
    raw = b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body
    msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(raw)
    parts = []
    for part in msg.iter_parts():
        data = part.get_payload(decode=True) or b""
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": part.get_filename(),
            "content_type": part.get_content_type(),
            "data_b64": base64.b64encode(data).decode(),
        })
    return parts


def main():
    args = parse_args()
    answers = {}
    if args.answers:
        with open(args.answers, encoding="utf-8") as f:
            answers = json.load(f)
    log = open(args.log, "a", encoding="utf-8")
    counter = {"n": 0}

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def answer(self, status, body):
            data = json.dumps(body).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            ctype = self.headers.get("Content-Type", "")
            record = {
                "method": "POST",
                "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
                "json": None,
                "parts": None,
            }
            if ctype.startswith("application/json"):
                try:
                    record["json"] = json.loads(body)
                except ValueError:
                    pass
            elif ctype.startswith("multipart/form-data"):
                record["parts"] = multipart_parts(ctype, body)
            log.write(json.dumps(record, ensure_ascii=False) + "\n")
            log.flush()
            counter["n"] += 1
            if self.headers.get("Authorization") != "Bearer " + args.token:
                return self.answer(401, {"error": {
                    "message": "Invalid OAuth access token - Cannot parse access token",
                    "type": "OAuthException", "code": 190, "fbtrace_id": "AbCdEf"}})
            if self.path.endswith("/media"):
                return self.answer(200, {"id": "media.%d" % counter["n"]})
            if not self.path.endswith("/messages") or record["json"] is None:
                return self.answer(400, {"error": {"message": "(#100) Invalid parameter",
                                                   "type": "OAuthException", "code": 100}})
            to = record["json"].get("to", "")
            if to in answers:
                return self.answer(answers[to]["status"], answers[to]["body"])
            return self.answer(200, {"messaging_product": "whatsapp",
                                     "contacts": [{"input": to, "wa_id": to}],
                                     "messages": [{"id": "wamid.%d" % counter["n"]}]})

        def log_message(self, *a):
            pass

    server = HTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
