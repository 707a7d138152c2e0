#!/usr/bin/env bash
# Mail on a local Maildir: the logon dialog's OK, three unread messages in the list, one opened
# (and so marked read) with its attachment saved and listed, then sleep mode, where a message
# delivered meanwhile turns the title into "New Message!".
source "$(dirname "$0")/lib.sh"

mail_title="Quillet '97 - QuilletMail"
export MAILDIR="$work/Maildir"
mkdir -p "$MAILDIR/new" "$MAILDIR/cur" "$MAILDIR/tmp"

# Delivers a message the way a mail system does: written in tmp/, then moved into new/.
deliver() {
  local name=$1
  cat >"$MAILDIR/tmp/$name"
  mv "$MAILDIR/tmp/$name" "$MAILDIR/new/$name"
}

deliver 1766200001.M1P1.e2e <<'EOF'
From: Ann Archer <ann@example.org>
To: me@example.org
Subject: Minutes
Message-ID: <1@example.org>

The minutes of Monday.
EOF
deliver 1766200002.M2P1.e2e <<'EOF'
From: Bob Baker <bob@example.org>
To: me@example.org
Subject: Budget
Message-ID: <2@example.org>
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
EOF
deliver 1766200003.M3P1.e2e <<'EOF'
From: Cy Carter <cy@example.org>
To: me@example.org
Subject: Party
Message-ID: <3@example.org>

Friday at eight.
EOF

# Waits until window id has exactly this name (shown or minimised).
wait_name() {
  local id=$1 name=$2 tries=${3:-100}
  for _ in $(seq "$tries"); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$name" ] && return 0
    sleep 0.1
  done
  fail "window $id is named '$(xdotool getwindowname "$id" 2>/dev/null)', not '$name'"
}

start_quillet
pass_welcome

# Networking > QuilletMail system.
keys alt+n q
logon=$(wait_window "QuilletMail logon")
keys Return
list=$(wait_window "$mail_title")
sleep 0.5
[ -n "$(ls "$MAILDIR/new")" ] || fail "listing moved the new messages"
[ "$(ls "$MAILDIR/new" | wc -l)" -eq 3 ] || fail "listing changed new/"
shot="$work/list.png"
import -window "$list" "$shot" 2>/dev/null || true

# The second row is Bob's message: a click selects it and opens the viewer, which marks the
# message read in the Maildir.
click_in "$list" 40 65
viewer=$(wait_window "$mail_title" "$list")
for _ in $(seq 50); do
  ls "$MAILDIR/cur" | grep -q '^1766200002\..*:2,.*S' && break
  sleep 0.1
done
ls "$MAILDIR/cur" | grep -q '^1766200002\..*:2,.*S' || fail "the opened message was not marked read: $(ls "$MAILDIR/cur" "$MAILDIR/new")"
[ -f "$MAILDIR/new/1766200001.M1P1.e2e" ] || fail "another message was marked read"

# Show attachments saves the attachment and lists it.
click_in "$viewer" 76 236
attachments=$(wait_window "$mail_title" "$list" "$viewer")
saved=$(find "$HOME/.cache" -type f -name 'budget.txt' 2>/dev/null | head -n1)
[ -n "$saved" ] || fail "the attachment was not saved"
[ "$(cat "$saved")" = "$(printf 'Rent 1000\nFood 200')" ] || fail "the saved attachment holds $(od -c "$saved" | head)"

# Back to the list: refresh it (two unread now), then sleep mode.
xdotool windowactivate --sync "$list" 2>/dev/null || true
click_in "$list" 152 148
wait_name "$list" "$mail_title"
click_in "$list" 52 148
wait_name "$list" "2 Unread Message(s)"
xwininfo -id "$list" | grep -q 'IsViewable' && fail "sleep mode did not minimise the window"

deliver 1766200004.M4P1.e2e <<'EOF'
From: Di Dean <di@example.org>
To: me@example.org
Subject: Late news

Just arrived.
EOF
# The watch looks every 30 seconds.
wait_name "$list" "New Message!" 450
echo "mail journey passed"
