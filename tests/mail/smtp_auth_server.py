"""An SMTP server for the mail tests that wants a login: STARTTLS, then AUTH as tester/secret.

Usage: smtp_auth_server.py PORT CERT KEY MAILDIR [RCPT_LIMIT]
Every message accepted is stored in MAILDIR; the server runs until it is sent SIGTERM. With
RCPT_LIMIT, a transaction takes that many recipients and answers 452 to each one after them.
"""
import signal
import ssl
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import AuthResult, LoginPassword


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == b"tester"
          and auth_data.password == b"secret")
    return AuthResult(success=ok, handled=False)


class LimitedMailbox(Mailbox):
    def __init__(self, maildir, limit):
        super().__init__(maildir)
        self.limit = limit

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.limit and len(envelope.rcpt_tos) >= self.limit:
            return "452 4.5.3 Too many recipients"
        envelope.rcpt_tos.append(address)
        return "250 OK"


def main():
    port, cert, key, maildir = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    limit = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    controller = Controller(LimitedMailbox(maildir, limit), hostname="127.0.0.1", port=port,
                            authenticator=authenticate, auth_require_tls=True,
                            require_starttls=True, tls_context=context)
    controller.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
