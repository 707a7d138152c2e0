#!/usr/bin/env bash
# Help > System diagnostics, then the swap button pressed with real clicks: the first press
# swaps the display's buttons, so the second press is made with the other physical button.
source "$(dirname "$0")/lib.sh"

buttons() { xmodmap -pp | awk '$1 ~ /^[123]$/ && NF == 2 { printf "%s ", $2 }'; }
restore() { xmodmap -e "pointer = default" 2>/dev/null || true; }
trap 'rc=$?; restore; set +e; (exit $rc); finish' EXIT

restore
[ "$(buttons)" = "1 2 3 " ] || fail "usual mapping expected at start, got $(buttons)"
start_quillet
pass_welcome
keys alt+h s
diag=$(wait_window "System diagnostics")
# Let the window settle (a window manager reparents and places it) before clicking into it.
sleep 0.5
# The swap button sits at 2760, 1080 twips, 2055 x 375: its middle is about 252, 84 pixels.
xdotool mousemove --sync --window "$diag" 252 84
sleep 0.3
xdotool click 1
sleep 0.5
[ "$(buttons)" = "3 2 1 " ] || fail "the first press did not swap the buttons: $(buttons)"
xdotool mousemove --window "$diag" 252 84 click 3
sleep 0.5
[ "$(buttons)" = "1 2 3 " ] || fail "the second press did not restore the buttons: $(buttons)"
echo "PASS"
