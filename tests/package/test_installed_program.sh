#!/usr/bin/env bash
# The installed program, started as the desktop starts it with a file: the welcome window,
# then the editor showing that file; File > Exit ends it.
#   test_installed_program.sh /usr/bin/quillet
source "$(dirname "$0")/../e2e/lib.sh"

doc="$work/some.Txt"
printf 'opened from the menu\r\n' >"$doc"
start_quillet "$doc"
pass_welcome "Quillet '97 - $doc"
keys alt+f x
wait_gone
echo "PASS"
