#!/usr/bin/python3
"""An SMTP server on loopback for the mail tests (aiosmtpd).

smtp_server.py OUTDIR [--cert FILE --key FILE] [--auth USER:PASSWORD] [--silent]

Prints "PORT <n>" once it listens, then serves until its standard input
closes. Each message received is written as OUTDIR/<n>.txt, one "key=value"
line per fact, with line breaks in values written as \\n: the envelope
(mail_from, rcpt), the headers as a mail reader decodes them (to, cc, bcc,
subject, content_type, charset, message_id, date_ok) and the decoded body.
--cert/--key offer STARTTLS and require it; --auth requires that login
(only over TLS); --silent accepts connections and never answers.
"""
import argparse
import asyncio
import email
import email.policy
import email.utils
import os
import socket
import ssl
import sys
import threading


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def line(key, value):
    text = "" if value is None else str(value)
    return key + "=" + text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n") + "\n"


class Recorder:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        try:
            email.utils.parsedate_to_datetime(msg["date"])
            date_ok = 1
        except Exception:
            date_ok = 0
        body = msg.get_body(preferencelist=("plain",))
        self.count += 1
        out = "".join([
            line("mail_from", envelope.mail_from),
            line("rcpt", " ".join(envelope.rcpt_tos)),
            line("to", msg["to"]),
            line("cc", msg["cc"]),
            line("bcc", msg["bcc"]),
            line("subject", msg["subject"]),
            line("content_type", msg.get_content_type()),
            line("charset", msg.get_content_charset()),
            line("message_id", msg["message-id"]),
            line("date_ok", date_ok),
            line("defects", len(msg.defects)),
            line("body", body.get_content().replace("\r\n", "\n") if body is not None else None),
        ])
        path = os.path.join(self.outdir, "%d.txt" % self.count)
        with open(path + ".part", "w", encoding="utf-8") as f:
            f.write(out)
        os.rename(path + ".part", path)
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--auth")
    p.add_argument("--silent", action="store_true")
    a = p.parse_args()

    if a.silent:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        held = []
        threading.Thread(target=lambda: [held.append(listener.accept()) for _ in iter(int, 1)],
                         daemon=True).start()
        print("PORT %d" % listener.getsockname()[1], flush=True)
        sys.stdin.read()
        return

    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult

    kwargs = {}
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)
        kwargs.update(tls_context=context, require_starttls=True)
    if a.auth:
        user, password = a.auth.split(":", 1)

        def check(server, session, envelope, mechanism, auth_data):
            ok = (auth_data.login.decode() == user and auth_data.password.decode() == password)
            # handled=False: the server itself answers 535 to a wrong login.
            return AuthResult(success=ok, handled=False)

        kwargs.update(authenticator=check, auth_required=True, auth_require_tls=True)
    port = free_port()
    controller = Controller(Recorder(a.outdir), hostname="127.0.0.1", port=port,
                            ready_timeout=10, **kwargs)
    controller.start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
