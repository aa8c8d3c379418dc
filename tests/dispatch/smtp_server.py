#!/usr/bin/python3
"""A mail server on loopback for the mail tests (aiosmtpd).

Prints the port it listens on, then serves until it is killed. Every message it takes is parsed
with Python's own mail parser and laid out in a folder of plain files under --out, so the tests
can compare what arrived with what was sent:
  N/envelope-from, N/envelope-to (one per line), N/greeting (EHLO or HELO), N/login,
  N/password (when AUTH LOGIN succeeded), N/tls ("yes" when the session was encrypted),
  N/raw.eml, N/subject, N/from, N/to, N/date, N/body, N/body-charset,
  N/att-J.name, N/att-J.type, N/att-J.bin for each attachment J.
"""
import argparse
import asyncio
import email
import email.policy
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult


def write(folder, name, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(os.path.join(folder, name), mode) as out:
        out.write(data)


class Handler:
    def __init__(self, out, refuse, discard):
        self.out = out
        self.refuse = refuse
        self.discard = discard
        self.count = 0

    async def handle_HELO(self, server, session, envelope, hostname):
        session.host_name = hostname
        session.greeting = "HELO"
        return "250 {}".format(server.hostname)

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        session.host_name = hostname
        session.greeting = "EHLO"
        return responses

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse and address.startswith(self.refuse):
            return "550 no such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.discard:
            write(self.out, "received-%d" % self.count, str(len(envelope.original_content)))
            self.count += 1
            return "250 Message accepted for delivery"
        folder = os.path.join(self.out, str(self.count))
        self.count += 1
        os.makedirs(folder + ".part")
        self.record(folder + ".part", server, session, envelope)
        # The folder appears whole, so a test that sees it can read every file in it.
        os.rename(folder + ".part", folder)
        return "250 Message accepted for delivery"

    def record(self, folder, server, session, envelope):
        write(folder, "envelope-from", envelope.mail_from)
        write(folder, "envelope-to", "".join(a + "\n" for a in envelope.rcpt_tos))
        write(folder, "greeting", getattr(session, "greeting", ""))
        encrypted = session.ssl or server.transport.get_extra_info("ssl_object") is not None
        write(folder, "tls", "yes" if encrypted else "no")
        if session.authenticated:
            write(folder, "login", session.auth_data.login)
            write(folder, "password", session.auth_data.password)
        write(folder, "raw.eml", envelope.original_content)
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        for header in ("subject", "from", "to", "date"):
            write(folder, header, str(message.get(header, "")))
        body = message.get_body(preferencelist=("plain",))
        write(folder, "body", body.get_content() if body is not None else "")
        write(folder, "body-charset", body.get_content_charset() or "" if body is not None else "")
        for index, part in enumerate(message.iter_attachments()):
            write(folder, "att-%d.name" % index, part.get_filename() or "")
            write(folder, "att-%d.type" % index, part.get_content_type())
            write(folder, "att-%d.bin" % index, part.get_payload(decode=True) or b"")


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        ok = auth_data.login == user.encode() and auth_data.password == password.encode()
        return AuthResult(success=ok, handled=False, auth_data=auth_data)
    return check


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--tls", choices=("none", "starttls", "implicit"), default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--refuse", default="", help="refuse recipients that start with this")
    parser.add_argument("--no-login", action="store_true", help="offer no AUTH LOGIN")
    parser.add_argument("--user", default="typist")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--discard", action="store_true",
                        help="keep only each message's size (received-N), for benchmarks")
    args = parser.parse_args()

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    handler = Handler(args.out, args.refuse, args.discard)
    excluded = ["LOGIN", "PLAIN"] if args.no_login else ["PLAIN"]

    def factory():
        return SMTP(handler, hostname="mail.test", auth_require_tls=False,
                    authenticator=authenticator(args.user, args.password),
                    auth_exclude_mechanism=excluded,
                    tls_context=context if args.tls == "starttls" else None,
                    data_size_limit=None)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context if args.tls == "implicit" else None))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
