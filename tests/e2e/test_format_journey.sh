#!/usr/bin/env bash
# Start, type and save, then change the look of the text as a user does: a size from the size box
# with the keyboard, Bold with Ctrl+B, colours from the View menu with its mnemonics; the
# screen must show the change.
source "$(dirname "$0")/lib.sh"

green='#00F00F' # the text green: 0, 240, 15, not pure

# Pixels of exactly the text green in a screenshot.
green_pixels() {
  convert "$1" -fill black +opaque "$green" -fill white -opaque "$green" -format '%[fx:round(mean*w*h)]' info:
}

# Height of the box around those pixels.
green_height() {
  convert "$1" -fill black +opaque "$green" -trim -format '%h' info:
}

pixel_at() {
  convert "$1" -format "%[pixel:p{$2,$3}]" info:
}

start_quillet
pass_welcome
xdotool windowsize --sync "$main" 800 560 2>/dev/null || xdotool windowsize "$main" 800 560
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$main")"
win_x=$X win_y=$Y

click_in "$main" 300 250
type_text "Quillet"
# Saved, so that leaving at the end shows whether formatting marked the document modified.
keys alt+f a
wait_window "Save As" >/dev/null
keys ctrl+a
type_text "$work/look.Qlt"
keys Return
wait_window "Quillet '97 - $work/look.Qlt" >/dev/null
before="$work/before.png"
import -window root "$before"
# A blank place in the text box, right of the typed word.
blank_x=$((win_x + 600)) blank_y=$((win_y + 300))
[ "$(green_pixels "$before")" -eq 0 ] || fail "green on the screen before any colour was chosen"
case "$(pixel_at "$before" $blank_x $blank_y)" in
  "srgb(255,255,255)" | white) ;;
  *) fail "text box background before: $(pixel_at "$before" $blank_x $blank_y)" ;;
esac

# The size box sits at 120, 720 twips (8, 48 pixels) under the menu bar: into its edit
# field, open the list with Alt+Down, go to 40 (the twelfth entry) and choose it.
click_in "$main" 40 80
keys alt+Down
keys Home
for _ in $(seq 11); do xdotool key Down; done
keys Return

click_in "$main" 300 250
keys ctrl+b
keys alt+v g
keys alt+v e
sleep 0.5
after="$work/after.png"
import -window root "$after"
cp "$after" "${TMPDIR:-/tmp}/quillet-format-journey.png"

count=$(green_pixels "$after")
[ "$count" -gt 300 ] || fail "only $count pixels of the text green on the screen"
height=$(green_height "$after")
# "Quillet" in 40 points is well over 30 pixels high; in 12 points it is about 16.
[ "$height" -gt 30 ] || fail "the green text is only $height pixels high"
case "$(pixel_at "$after" $blank_x $blank_y)" in
  "srgb(255,0,0)" | red) ;;
  *) fail "text box background after: $(pixel_at "$after" $blank_x $blank_y)" ;;
esac

# Formatting and colours leave the document unmodified: leaving asks nothing.
keys alt+f x
wait_gone
echo "PASS"
