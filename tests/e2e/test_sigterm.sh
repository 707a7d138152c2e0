#!/usr/bin/env bash
# SIGTERM (a shutdown, kill) with typed changes, a mail message's attachments saved and the
# save-changes question of Exit open: the program ends promptly without answering it or
# asking another, writing no file, its attachment folder is gone from the cache folder, and
# the next start offers the typed text back, as after a crash.
source "$(dirname "$0")/lib.sh"

mail_title="Quillet '97 - QuilletMail"
recovery="$XDG_STATE_HOME/quillet/recovery"
cache="$HOME/.cache"
export MAILDIR="$work/Maildir"
mkdir -p "$MAILDIR/new" "$MAILDIR/cur" "$MAILDIR/tmp"
cat >"$MAILDIR/new/1766200001.M1P1.e2e" <<'MSG'
From: Ann Archer <ann@example.org>
Subject: Minutes

The minutes of Monday.
MSG
cat >"$MAILDIR/new/1766200002.M2P1.e2e" <<'MSG'
From: Bob Baker <bob@example.org>
Subject: Budget
MIME-Version: 1.0
Content-Type: multipart/mixed; boundary="b1"

--b1
Content-Type: text/plain; charset=utf-8

The budget is attached.
--b1
Content-Type: text/plain; name="budget.txt"
Content-Disposition: attachment; filename="budget.txt"
Content-Transfer-Encoding: base64

UmVudCAxMDAwCkZvb2QgMjAwCg==
--b1--
MSG

start_quillet
pass_welcome
click_in "$main" 300 250
typed="kept through the signal"
type_text "$typed"

# The mail window, Bob's message in the viewer, and its attachment saved by Show attachments.
keys alt+n q
wait_window "QuilletMail logon" >/dev/null
keys Return
list=$(wait_window "$mail_title")
click_in "$list" 40 65
viewer=$(wait_window "$mail_title" "$list")
click_in "$viewer" 76 236
wait_window "$mail_title" "$list" "$viewer" >/dev/null
folder=$(find "$cache" -maxdepth 1 -name 'QuilletMail-attachments-*' 2>/dev/null | head -n1)
[ -n "$folder" ] && [ -f "$folder/budget.txt" ] || fail "the attachment was not saved in the cache folder"
for _ in $(seq 50); do
  [ -n "$(find "$recovery" -maxdepth 1 -name '*.journal' 2>/dev/null)" ] && break
  sleep 0.1
done
[ -n "$(find "$recovery" -maxdepth 1 -name '*.journal' 2>/dev/null)" ] || fail "no journal of the typing"

# Exit asks whether to save; the signal comes while that question waits for an answer.
xdotool windowactivate --sync "$main" 2>/dev/null || true
keys alt+f x
wait_window "Quillet '97 - Untitled" "$main" >/dev/null

# Promptly, and the question is not answered for the user.
kill -TERM "$quillet_pid"
for _ in $(seq 30); do
  kill -0 "$quillet_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$quillet_pid" 2>/dev/null && fail "the program was still running 3 seconds after SIGTERM"
status=0
wait "$quillet_pid" || status=$?
quillet_pid=""
[ "$status" -eq 143 ] || fail "the program ended with status $status, not by SIGTERM"
[ -z "$(find "$cache" -maxdepth 1 -name 'QuilletMail-attachments-*')" ] || fail "the attachment folder was left: $(ls "$cache")"
[ -n "$(find "$recovery" -maxdepth 1 -name '*.journal')" ] || fail "the journal was removed"
[ -z "$(find "$work" -maxdepth 1 -name '*.Qlt')" ] || fail "a document was written"

# The next start offers the typing back; Recover (the default) and Save As write it.
start_quillet
pass_welcome "Quillet '97 Recovery"
keys Return
main=$(wait_window "Quillet '97 - Untitled")
xdotool windowfocus --sync "$main" 2>/dev/null || true
keys alt+f s
wait_window "Save As" >/dev/null
keys ctrl+a
type_text "$work/recovered.Qlt"
keys Return
wait_window "Quillet '97 - $work/recovered.Qlt" >/dev/null
expect_bytes "$work/recovered.Qlt" "$typed\r\n"
keys alt+f x
wait_gone
echo "PASS"
