#!/usr/bin/env bash
# Exit with a changed document: Cancel keeps the program, Yes saves through the dialog and ends it.
source "$(dirname "$0")/lib.sh"

start_quillet
pass_welcome
click_in "$main" 300 250
type_text "unsaved words"

keys alt+f x
prompt=$(wait_window "Quillet '97 - Untitled" "$main")
keys Escape
sleep 0.5
kill -0 "$quillet_pid" || fail "Cancel ended the program"
[ ! -e "$work/kept.Qlt" ] || fail "Cancel wrote a file"

keys alt+f x
prompt=$(wait_window "Quillet '97 - Untitled" "$main")
# Yes is the default button.
keys Return
dialog=$(wait_window "Save As")
keys ctrl+a
type_text "$work/kept.Qlt"
keys Return
wait_gone
expect_bytes "$work/kept.Qlt" 'unsaved words\r\n'
echo "PASS"
