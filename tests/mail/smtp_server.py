#!/usr/bin/python3
"""An SMTP server on loopback for the mail tests (aiosmtpd).

smtp_server.py OUTDIR [--cert FILE --key FILE] [--auth USER:PASSWORD] [--silent]
                      [--refuse-sender] [--silent-after-data]

Prints "PORT <n>" once it listens, then serves until its standard input
closes. Each message received is written as OUTDIR/<n>.txt, one "key=value"
line per fact, with line breaks in values written as \\n: the envelope
(mail_from, rcpt), the headers as a mail reader decodes them (from, to, cc,
bcc, subject, content_type, charset, message_id, date_ok), the mailboxes of
From, To and Cc as the reader parses them (from_mailboxes, to_mailboxes,
cc_mailboxes: "name <address>" joined by " | "), the decoded body and, for
each attachment in order, attachment_<i> as "name type hex-of-the-bytes".
--cert/--key offer STARTTLS and require it; --auth requires that login
(only over TLS); --silent accepts connections and never answers;
--refuse-sender answers every MAIL FROM with a 553; --silent-after-data reads
a message up to its end and then never answers (nor to anything after it):
its record is written when the connection ends, with ended_by=client when
the client hung up, =server when the server gave up waiting for that; the
server ends (at the end of its standard input) only after such records.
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


# How long --silent-after-data stays silent for a client that does not give
# up by itself; it bounds the test, it does not time it.
SILENCE_LIMIT = 60


class Recorder:
    def __init__(self, outdir, silent_after_data=False):
        self.outdir = outdir
        self.count = 0
        self.silent_after_data = silent_after_data
        self.silent = 0  # sessions being kept silent, under self.silences
        self.silences = threading.Condition()

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        number = self.count
        out = describe(envelope)
        if not self.silent_after_data:
            self.write(number, out)
            return "250 OK"
        with self.silences:
            self.silent += 1
        ended_by = "client"  # the client hanging up cancels the wait below
        try:
            await asyncio.sleep(SILENCE_LIMIT)
            ended_by = "server"
            server.transport.close()
            await asyncio.Event().wait()  # until the connection's end cancels it
        finally:
            self.write(number, out + line("ended_by", ended_by))
            with self.silences:
                self.silent -= 1
                self.silences.notify_all()

    def write(self, number, out):
        path = os.path.join(self.outdir, "%d.txt" % number)
        with open(path + ".part", "w", encoding="utf-8") as f:
            f.write(out)
        os.rename(path + ".part", path)

    def wait_for_silences(self):
        with self.silences:
            self.silences.wait_for(lambda: self.silent == 0)


def describe(envelope):
    msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
    try:
        email.utils.parsedate_to_datetime(msg["date"])
        date_ok = 1
    except Exception:
        date_ok = 0
    body = msg.get_body(preferencelist=("plain",))
    attachments = [line("attachment_%d" % i, "%s %s %s" % (
        part.get_filename(), part.get_content_type(), part.get_payload(decode=True).hex()))
        for i, part in enumerate(msg.iter_attachments())]
    return "".join([
        line("mail_from", envelope.mail_from),
        line("rcpt", " ".join(envelope.rcpt_tos)),
        line("from", msg["from"]),
        line("from_mailboxes", mailboxes(msg["from"])),
        line("to", msg["to"]),
        line("to_mailboxes", mailboxes(msg["to"])),
        line("cc_mailboxes", mailboxes(msg["cc"])),
        line("cc", msg["cc"]),
        line("bcc", msg["bcc"]),
        line("subject", msg["subject"]),
        line("content_type", msg.get_content_type()),
        line("charset", msg.get_content_charset()),
        line("message_id", msg["message-id"]),
        line("date_ok", date_ok),
        line("defects", sum(len(part.defects) for part in msg.walk()) + sum(
            len(msg[name].defects) for name in ("from", "to", "cc", "subject") if msg[name])),
        line("body", body.get_content().replace("\r\n", "\n") if body is not None else None),
    ] + attachments)


def mailboxes(header):
    if header is None:
        return None
    return " | ".join("%s <%s>" % (a.display_name, a.addr_spec) for a in header.addresses)


class RefusingRecorder(Recorder):
    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        return "553 5.7.1 <%s>: Sender address rejected: not owned by user" % address


def main():
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--auth")
    p.add_argument("--silent", action="store_true")
    p.add_argument("--refuse-sender", action="store_true")
    p.add_argument("--silent-after-data", action="store_true")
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
    handler = (RefusingRecorder if a.refuse_sender else Recorder)(a.outdir, a.silent_after_data)
    controller = Controller(handler, hostname="127.0.0.1", port=port,
                            ready_timeout=10, **kwargs)
    controller.start()
    print("PORT %d" % port, flush=True)
    sys.stdin.read()
    handler.wait_for_silences()  # their records are written before the end
    controller.stop()


if __name__ == "__main__":
    main()
