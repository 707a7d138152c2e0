#!/usr/bin/env bash
# A spelling check through the real dialog: one misspelt word corrected by typing the right
# one into "Change to:", the closing message, and the corrected text saved.
source "$(dirname "$0")/lib.sh"

start_quillet
pass_welcome
click_in "$main" 300 250
type_text "The cta sat on the mat."

keys alt+s c
dialog=$(wait_window "Spelling")
# "Change to:" has the focus with its text selected: type over it and press Change (Return).
type_text "cat"
keys Return
box=$(wait_window "Quillet '97")
keys Return

keys alt+f s
wait_window "Save As" >/dev/null
keys ctrl+a
type_text "$work/checked.Qlt"
keys Return
wait_window "Quillet '97 - $work/checked.Qlt" >/dev/null
expect_bytes "$work/checked.Qlt" 'The cat sat on the mat.\r\n'
keys alt+f x
wait_gone
echo "PASS"
