#!/usr/bin/python3
"""Local SMTP server for the mail tests: TLS from the first byte, AUTH LOGIN against one
user and password, every accepted message stored in a folder.

Prints "PORT <n>" once it listens on 127.0.0.1. Each message goes to STORE/NNNN.eml
(the bytes as received) and STORE/NNNN.json (envelope, login, and the message as
Python's own e-mail parser reads it: headers, text body and attachments).
Run with Debian's /usr/bin/python3 (python3-aiosmtpd).
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--store", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--port", type=int, default=0, help="a fixed port (a server that comes back)")
    p.add_argument("--silent", action="store_true",
                   help="finish the TLS handshake, then never say a word")
    return p.parse_args()


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        # A server that takes the message text and never confirms it.
        if any(r.startswith("hold-confirmation@") for r in envelope.rcpt_tos):
            await asyncio.sleep(3600)
        self.count += 1
        base = os.path.join(self.folder, "%04d" % self.count)
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.compat32)
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            parts.append({
                "content_type": part.get_content_type(),
                "filename": part.get_filename(),
                "headers": [[k, str(v)] for k, v in part.items()],
                "data_b64": base64.b64encode(payload).decode(),
            })
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.login_data.decode() if session.login_data else None,
            "mechanism": getattr(session, "auth_mechanism", None),
            "headers": [[k, v] for k, v in msg.items()],
            "parts": parts,
        }
        with open(base + ".eml.tmp", "wb") as f:
            f.write(raw)
        os.replace(base + ".eml.tmp", base + ".eml")
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 2.0.0 Stored %04d" % self.count


def main():
    args = parse_args()
    user = args.user.encode()
    password = args.password.encode()

    def authenticator(server, session, envelope, mechanism, auth_data):
        session.auth_mechanism = mechanism
        if isinstance(auth_data, LoginPassword) and auth_data.login == user \
                and auth_data.password == password:
            return AuthResult(success=True, auth_data=auth_data)
        # handled=False makes the server answer 535; handled=True would leave the
        # client waiting for a reply that never comes.
        return AuthResult(success=False, handled=False)

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    handler = Store(args.store)

    def factory():
        if args.silent:
            return asyncio.Protocol()
        # TLS is already on from the first byte, so AUTH needs no STARTTLS first.
        return SMTP(handler, authenticator=authenticator, auth_required=True,
                    auth_require_tls=False, decode_data=False, hostname="peer.local")

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        loop.create_server(factory, host="127.0.0.1", port=args.port, ssl=ctx))
    port = server.sockets[0].getsockname()[1]
    print("PORT %d" % port, flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    sys.exit(main())
