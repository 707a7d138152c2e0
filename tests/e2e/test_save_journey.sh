#!/usr/bin/env bash
# Start, pass the welcome window, type, save through the real file dialog, exit.
source "$(dirname "$0")/lib.sh"

start_quillet
pass_welcome
# Into the text box (at 120, 1080 twips under the menu bar), then type.
click_in "$main" 300 250
type_text "Hello Quillet"
keys Return
type_text "second line"

keys alt+f s
dialog=$(wait_window "Save As")
keys ctrl+a
type_text "$work/hello.Qlt"
keys Return
wait_window "Quillet '97 - $work/hello.Qlt" >/dev/null
expect_bytes "$work/hello.Qlt" 'Hello Quillet\r\nsecond line\r\n'
ini="$XDG_CONFIG_HOME/QUILLET.INI"
expect_bytes "$ini" "[$work/hello.Qlt]\r\nFont=Times New Roman\r\nFontSize=12\r\n"

# Saved: leaving asks nothing.
keys alt+f x
wait_gone
echo "PASS"
