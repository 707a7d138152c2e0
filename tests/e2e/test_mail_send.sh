#!/usr/bin/env bash
# Sending the document: Send in the mail window, Send document in the send window, a
# recipient in the mail system's send dialog, and the message arrives at an SMTP server on
# this computer with the document as its body.
source "$(dirname "$0")/lib.sh"

mail_title="Quillet '97 - QuilletMail"
export MAILDIR="$work/Maildir"
mkdir -p "$MAILDIR/new" "$MAILDIR/cur" "$MAILDIR/tmp"
printf 'From: Ann <ann@example.org>\nSubject: Hello\n\nHi.\n' >"$MAILDIR/new/1766200001.M1P1.e2e"

# An SMTP server of our own on a free port of 127.0.0.1; it stores what it receives in a Maildir.
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
received="$work/received"
/usr/bin/python3 -m aiosmtpd -n -l "127.0.0.1:$port" -c aiosmtpd.handlers.Mailbox "$received" \
  >"$work/smtp.log" 2>&1 &
smtp_pid=$!
stop_smtp() { kill "$smtp_pid" 2>/dev/null || true; wait "$smtp_pid" 2>/dev/null || true; }
on_exit() {
  local rc=$?
  stop_smtp
  (exit $rc)
  finish
}
trap on_exit EXIT
for _ in $(seq 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

# The account the logon dialog shows: the local mail folder, and this SMTP server.
mkdir -p "$XDG_CONFIG_HOME"
cat >"$XDG_CONFIG_HOME/QuilletMail.conf" <<EOF
read=maildir
maildir=$MAILDIR
send=smtp
smtp.host=127.0.0.1
smtp.port=$port
smtp.security=none
smtp.user=
name=Quillet Tester
address=tester@example.org
EOF

start_quillet
pass_welcome
type_text "Dear Bob, the document."

keys alt+n q
wait_window "QuilletMail logon" >/dev/null
keys Return
list=$(wait_window "$mail_title")
sleep 0.5

# Send, then Send document in the send window.
click_in "$list" 368 148
send=$(wait_window "$mail_title" "$list")
type_text "Our document"
click_in "$send" 60 232
wait_window "Send mail" >/dev/null
type_text "bob@example.org"
keys Return
box=$(wait_window "$mail_title" "$list" "$send")
keys Return

for _ in $(seq 50); do
  [ -n "$(ls "$received/new" 2>/dev/null)" ] && break
  sleep 0.1
done
file=$(ls -d "$received"/new/* 2>/dev/null | head -n1)
[ -n "$file" ] || fail "nothing arrived at the SMTP server: $(cat "$work/smtp.log")"
grep -q '^Subject: Our document' "$file" || fail "subject: $(cat "$file")"
grep -qi '^To:.*bob@example.org' "$file" || fail "recipient: $(cat "$file")"
grep -q 'Dear Bob, the document.' "$file" || fail "body: $(cat "$file")"
grep -qi '^From:.*tester@example.org' "$file" || fail "sender: $(cat "$file")"
echo "mail send journey passed"
