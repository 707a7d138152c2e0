"""A small IMAP or SMTP server that misbehaves on purpose, for the mail tests.

Usage: hostile_server.py SCENARIO CERT KEY LOGFILE
Listens on a free port of 127.0.0.1 and prints "PORT n" on its first line of output. Every
connection is served by SCENARIO (see the table at the end); what the client did is written
to LOGFILE, one event a line. Runs until it is sent SIGTERM.
"""
import signal
import socket
import ssl
import sys
import threading
import time
import warnings

warnings.filterwarnings("ignore", category=DeprecationWarning)

SCENARIO, CERT, KEY, LOGFILE = sys.argv[1:5]
LOG_LOCK = threading.Lock()


def log(event):
    with LOG_LOCK:
        with open(LOGFILE, "a") as f:
            f.write(event + "\n")


def tls_context(old=False):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(CERT, KEY)
    if old:
        # Only the versions a client must no longer accept.
        ctx.set_ciphers("DEFAULT:@SECLEVEL=0")
        ctx.minimum_version = ssl.TLSVersion.TLSv1
        ctx.maximum_version = ssl.TLSVersion.TLSv1_1
    return ctx


class Peer:
    def __init__(self, conn):
        self.conn = conn
        self.buf = b""

    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        self.conn.sendall(data)

    def line(self):
        while b"\r\n" not in self.buf:
            chunk = self.conn.recv(65536)
            if not chunk:
                raise EOFError
            self.buf += chunk
        line, self.buf = self.buf.split(b"\r\n", 1)
        return line.decode("latin-1")

    def tls(self, old=False):
        self.conn = tls_context(old).wrap_socket(self.conn, server_side=True)

    def flood(self, piece, total):
        """Sends piece until total bytes went out or the client hangs up."""
        sent = 0
        while sent < total:
            self.send(piece)
            sent += len(piece)
        log("flood sent in full")

    def trickle(self, text):
        """One byte every tenth of a second, for as long as the client waits."""
        for b in (text * 1000).encode():
            self.send(bytes([b]))
            time.sleep(0.1)


HEADER = "From: Ann <ann@example.org>\r\nSubject: Hello\r\n\r\n"
BODY = HEADER[:-2] + "To: tester@example.org\r\n\r\nthe body\r\n"


def imap(peer, kind):
    if kind == "imap-tls-old":
        peer.tls(old=True)
    elif kind == "imap-tls":
        peer.tls()
    peer.send("* OK fake IMAP ready\r\n")
    while True:
        line = peer.line()
        tag, _, rest = line.partition(" ")
        cmd = rest.upper()
        log("imap " + cmd.split(" ")[0] + (" " + cmd.split(" ")[1] if cmd.startswith("UID ") else ""))
        if cmd.startswith("CAPABILITY"):
            if kind == "imap-deep":
                peer.send("* CAPABILITY IMAP4rev1 " + "(" * 60000 + "\r\n")
            else:
                peer.send("* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR\r\n")
            peer.send(tag + " OK done\r\n")
        elif cmd.startswith("AUTHENTICATE") or cmd.startswith("LOGIN"):
            peer.send(tag + " OK signed on\r\n")
        elif cmd.startswith("SELECT"):
            peer.send("* 2 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n" + tag + " OK [READ-WRITE] done\r\n")
        elif cmd.startswith("UID SEARCH"):
            if kind == "imap-flood":
                peer.send("* SEARCH 1 2\r\n")
                peer.flood("* OK " + "x" * 4000 + "\r\n", 400 * 1024 * 1024)
            elif kind == "imap-trickle":
                peer.send("* SEARCH 1")
                peer.trickle(" 1")
            elif kind == "imap-silent":
                time.sleep(600)
            peer.send("* SEARCH 1 2\r\n" + tag + " OK done\r\n")
        elif cmd.startswith("UID FETCH") and "HEADER.FIELDS" in cmd:
            if kind == "imap-headers":
                # Far more header data than two messages can need, in many literals.
                big = "Subject: " + "y" * (256 * 1024) + "\r\n\r\n"
                item = '* 1 FETCH (UID 1 FLAGS () BODY[HEADER.FIELDS (FROM SUBJECT)] {%d}\r\n%s)\r\n' % (
                    len(big), big)
                peer.flood(item, 400 * 1024 * 1024)
            for uid in (1, 2):
                # A server that knows no date for a message may say NIL.
                date = "NIL" if kind == "imap-nil-date" and uid == 1 else '"17-Jul-2024 02:44:25 +0000"'
                peer.send('* %d FETCH (UID %d FLAGS () INTERNALDATE %s '
                          'BODY[HEADER.FIELDS (FROM SUBJECT)] {%d}\r\n%s)\r\n' % (uid, uid, date, len(HEADER), HEADER))
            peer.send(tag + " OK done\r\n")
        elif cmd.startswith("UID FETCH"):
            if kind == "imap-bodies":
                big = "x" * (4 * 1024 * 1024)
                item = '* 1 FETCH (UID 1 BODY[] {%d}\r\n%s)\r\n' % (len(big), big)
                peer.flood(item, 400 * 1024 * 1024)
            peer.send('* 1 FETCH (UID 1 BODY[] {%d}\r\n%s)\r\n' % (len(BODY), BODY) + tag + " OK done\r\n")
        elif cmd.startswith("LOGOUT"):
            peer.send("* BYE bye\r\n" + tag + " OK done\r\n")
            return
        else:
            peer.send(tag + " OK done\r\n")


def smtp(peer, kind):
    if kind == "smtp-tls-old":
        peer.tls(old=True)
    peer.send("220 fake ESMTP ready\r\n")
    secure = kind == "smtp-tls-old"
    while True:
        line = peer.line()
        cmd = line.upper()
        log("smtp " + cmd.split(" ")[0] + (" in TLS" if secure else ""))
        if cmd.startswith("EHLO"):
            if kind == "smtp-trickle":
                peer.trickle("250-")
            if secure:
                peer.send("250-fake\r\n250 AUTH PLAIN LOGIN\r\n")
            else:
                peer.send("250-fake\r\n250-STARTTLS\r\n250 AUTH LOGIN\r\n")
        elif cmd.startswith("STARTTLS"):
            if kind == "smtp-inject":
                # What follows the 220 in the same packet is not from inside TLS.
                peer.send("220 go ahead\r\n250 queued as if accepted\r\n")
            elif kind == "smtp-inject-ehlo":
                peer.send("220 go ahead\r\n250-fake\r\n250 AUTH LOGIN\r\n")
            else:
                peer.send("220 go ahead\r\n")
            peer.tls()
            secure = True
        elif cmd.startswith("AUTH"):
            log("smtp AUTH " + cmd.split(" ")[1] if " " in cmd else "smtp AUTH")
            if kind in ("smtp-inject", "smtp-inject-ehlo"):
                peer.send("535 5.7.8 authentication refused\r\n")
            elif cmd.startswith("AUTH PLAIN "):
                peer.send("235 ok\r\n")
            else:
                peer.send("504 not that one\r\n")
        elif cmd.startswith("MAIL") or cmd.startswith("RCPT"):
            peer.send("250 ok\r\n" if secure and kind == "smtp-starttls" else "530 sign on first\r\n")
        elif cmd.startswith("DATA"):
            peer.send("354 go on\r\n")
            data = []
            while True:
                d = peer.line()
                if d == ".":
                    break
                data.append(d)
            log("smtp message of %d lines" % len(data))
            peer.send("250 queued\r\n")
        elif cmd.startswith("QUIT"):
            peer.send("221 bye\r\n")
            return
        else:
            peer.send("502 what\r\n")


def serve(conn):
    log("connection")
    try:
        peer = Peer(conn)
        if SCENARIO.startswith("imap"):
            imap(peer, SCENARIO)
        else:
            smtp(peer, SCENARIO)
    except (EOFError, OSError, ssl.SSLError) as e:
        log("closed: " + type(e).__name__)
    finally:
        conn.close()


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(8)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("PORT %d" % server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
