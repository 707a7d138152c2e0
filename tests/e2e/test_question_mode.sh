#!/usr/bin/env bash
# Question mode from the toolbar: Help switches it on, a button then explains itself instead
# of acting, Help switches it off, and the same button acts again.
source "$(dirname "$0")/lib.sh"

box_title="Quillet '97 Question mode"

# The visible windows of the program with exactly this name.
named_windows() {
  local pattern
  pattern="^$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
  xdotool search --all --onlyvisible --pid "$quillet_pid" --name "$pattern" 2>/dev/null || true
}

# Fails if such a window shows within a second.
expect_no_window() {
  for _ in $(seq 10); do
    [ -z "$(named_windows "$1")" ] || fail "unexpected window '$1'"
    sleep 0.1
  done
}

wait_closed() {
  local id=$1
  for _ in $(seq 50); do
    xdotool getwindowname "$id" >/dev/null 2>&1 || return 0
    xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  fail "window $id stayed open"
}

start_quillet
pass_welcome
# The toolbar needs the maximised window; without a window manager nothing maximises it.
width=$(xdotool getwindowgeometry "$main" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
if [ "${width:-0}" -lt 760 ]; then
  xdotool windowsize --sync "$main" 800 560
  sleep 0.3
fi
# Toolbar buttons are 41 pixels square at the top of the client area, just under the menu bar;
# Help is at 7800 twips (520 pixels), Adv at 8400 (560).
help_x=540 adv_x=580 button_y=45

click_in "$main" $help_x $button_y
box=$(wait_window "$box_title")
keys Return
wait_closed "$box"

# In Question mode Adv explains itself and opens nothing.
click_in "$main" $adv_x $button_y
box=$(wait_window "$box_title")
keys Return
wait_closed "$box"
expect_no_window "Advanced options"

# Help again leaves the mode without a box; Adv then opens its window.
click_in "$main" $help_x $button_y
expect_no_window "$box_title"
click_in "$main" $adv_x $button_y
wait_window "Advanced options" >/dev/null
expect_no_window "$box_title"
echo "PASS"
