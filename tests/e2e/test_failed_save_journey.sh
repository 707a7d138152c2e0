#!/usr/bin/env bash
# A save into a read-only folder fails: the error is shown, and leaving the program still
# asks about the unsaved changes.
source "$(dirname "$0")/lib.sh"

# scripts/test mounts a read-only file system when run as root; otherwise a folder without
# write permission does the same for an ordinary user.
readonly_dir=${QUILLET_TEST_READONLY_FS:-}
if [ -z "$readonly_dir" ]; then
  [ "$(id -u)" -ne 0 ] || skip_or_fail "needs QUILLET_TEST_READONLY_FS when run as root"
  readonly_dir="$work/readonly"
  mkdir -p "$readonly_dir"
  chmod 555 "$readonly_dir"
fi
target="$readonly_dir/journey.Qlt"

start_quillet
pass_welcome
click_in "$main" 300 250
type_text "words to keep"

keys alt+f a
dialog=$(wait_window "Save As")
keys ctrl+a
type_text "$target"
keys Return
error=$(wait_window "Quillet '97" "$main")
# The box may come up without the focus once the dialog before it has gone.
xdotool windowactivate --sync "$error" 2>/dev/null || true
keys Return
box_shown() { xdotool search --onlyvisible --pid "$quillet_pid" --name . 2>/dev/null | grep -qxF "$error"; }
for _ in $(seq 50); do
  box_shown || break
  sleep 0.1
done
box_shown && fail "the error box stays"
[ ! -e "$target" ] || fail "the save claimed to write $target"

# The caption names the new path, as designed, but the document still counts as changed.
wait_window "Quillet '97 - $target" >/dev/null
keys alt+f x
prompt=$(wait_window "Quillet '97 - $target" "$main")
keys Escape
sleep 0.5
kill -0 "$quillet_pid" || fail "Cancel in the prompt ended the program"

# No ends the program without writing.
keys alt+f x
prompt=$(wait_window "Quillet '97 - $target" "$main")
keys n
wait_gone
[ ! -e "$target" ] || fail "No wrote $target"
echo "PASS"
