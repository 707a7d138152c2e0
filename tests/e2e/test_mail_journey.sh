#!/usr/bin/env bash
# Mail on a local Maildir, under a window manager as on a desktop: the logon dialog's OK with
# no mail yet (sleep mode under the window's own caption), three messages arriving ("New
# Message!"), the list restored by the window manager, one message opened (and so marked
# read) with its attachment saved and listed, sleep mode, a restore by the window manager,
# Close and the menu again (the window comes back in front), and sleep mode once more, where
# a message delivered meanwhile turns the title into "New Message!".
source "$(dirname "$0")/lib.sh"

# Minimising and restoring are done by the window manager, after the program's calls return.
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  fail "no window manager runs on $DISPLAY (scripts/test starts openbox)"

mail_title="Quillet '97 - QuilletMail"
export MAILDIR="$work/Maildir"
mkdir -p "$MAILDIR/new" "$MAILDIR/cur" "$MAILDIR/tmp"

# Delivers a message the way a mail system does: written in tmp/, then moved into new/.
deliver() {
  local name=$1
  cat >"$MAILDIR/tmp/$name"
  mv "$MAILDIR/tmp/$name" "$MAILDIR/new/$name"
}

deliver_three() {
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
}

# Waits until window id has exactly this name (shown or minimised).
wait_name() {
  local id=$1 name=$2 tries=${3:-100}
  for _ in $(seq "$tries"); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$name" ] && return 0
    sleep 0.1
  done
  fail "window $id is named '$(xdotool getwindowname "$id" 2>/dev/null)', not '$name'"
}

# The window manager's state of window id: Normal, Iconic, or nothing while withdrawn.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
wait_state() {
  local id=$1 state=$2
  for _ in $(seq 100); do
    [ "$(wm_state "$id")" = "$state" ] && return 0
    sleep 0.1
  done
  fail "window $id is in state '$(wm_state "$id")', not $state"
}
# Waits until window id stands still on the screen: the window manager animates a restore.
wait_settled() {
  local id=$1 was="" now
  for _ in $(seq 50); do
    now=$(xwininfo -id "$id" 2>/dev/null | grep -E 'Absolute upper-left' | tr -s ' ' | tr '\n' ' ')
    [ -n "$now" ] && [ "$now" = "$was" ] && return 0
    was=$now
    sleep 0.1
  done
  fail "window $id did not come to rest"
}
# The program's window that the window manager holds iconic.
wait_iconic() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --all --pid "$quillet_pid" --name '.' 2>/dev/null); do
      [ "$(wm_state "$id")" = Iconic ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  fail "no window of the program is minimised"
}

start_quillet
pass_welcome

# Networking > QuilletMail system, with no mail yet: the box, then sleep mode under the
# window's own caption, also after the window manager has done the minimising.
keys alt+n q
logon=$(wait_window "QuilletMail logon")
keys Return
box=$(wait_window "$mail_title")
keys Return
list=$(wait_iconic)
sleep 1
[ "$(xdotool getwindowname "$list")" = "$mail_title" ] ||
  fail "the minimised window without mail is named '$(xdotool getwindowname "$list")'"
[ "$(wm_state "$list")" = Iconic ] || fail "the window without mail did not stay minimised"

# The watch looks every 30 seconds and finds the three new messages; the window manager's
# restore lists them.
deliver_three
wait_name "$list" "New Message!" 450
xdotool windowactivate "$list" 2>/dev/null || true
wait_state "$list" Normal
wait_name "$list" "$mail_title"
wait_settled "$list"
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

# Restored by the window manager, closed, and asked for again from the menu: the window comes
# back normal and in front.
xdotool windowactivate "$list" 2>/dev/null || true
wait_state "$list" Normal
wait_name "$list" "$mail_title"
wait_settled "$list"
click_in "$list" 464 148
for _ in $(seq 50); do
  xwininfo -id "$list" | grep -q 'IsViewable' || break
  sleep 0.1
done
xwininfo -id "$list" | grep -q 'IsViewable' && fail "Close did not hide the window"
xdotool windowactivate --sync "$main" 2>/dev/null || true
keys alt+n q
wait_state "$list" Normal
wait_settled "$list"
[ "$(wm_state "$list")" = Normal ] || fail "the window came back minimised, named '$(xdotool getwindowname "$list")'"
[ "$(xdotool getactivewindow)" = "$list" ] || fail "the window came back behind another"
[ "$(xdotool getwindowname "$list")" = "$mail_title" ] || fail "the window came back named '$(xdotool getwindowname "$list")'"

# Sleep mode once more.
click_in "$list" 52 148
wait_name "$list" "2 Unread Message(s)"

deliver 1766200004.M4P1.e2e <<'EOF'
From: Di Dean <di@example.org>
To: me@example.org
Subject: Late news

Just arrived.
EOF
# The watch looks every 30 seconds.
wait_name "$list" "New Message!" 450
echo "mail journey passed"
