#!/usr/bin/env bash
# The mouse in the text box as a user meets it, one opened file per case: what the gesture
# selects (or pastes) is then deleted (or kept) and saved, and the file's bytes tell.
source "$(dirname "$0")/lib.sh"

# Places in the text box, in the main window's coordinates: the middle of the first
# character of a row, and far right of it (the row's end).
row_y() { echo $((104 + ($1 - 1) * 19)); }
first_x=16
end_x=700

double_click() { xdotool mousemove --window "$main" "$1" "$2" click --repeat 2 --delay 80 1; sleep 0.3; }

# One gesture per case; each leaves the document to be saved.
gesture() {
  case $1 in
    emoji-double-click)
      double_click $first_x "$(row_y 1)"
      keys Delete ;;
    triple-click)
      xdotool mousemove --window "$main" $first_x "$(row_y 2)" click --repeat 3 --delay 80 1
      sleep 0.3
      keys Delete ;;
    double-click-drag)
      xdotool mousemove --window "$main" $first_x "$(row_y 1)" click 1 sleep 0.08 mousedown 1
      sleep 0.2
      xdotool mousemove --window "$main" 60 "$(row_y 2)"
      sleep 0.1
      xdotool mousemove --window "$main" $first_x "$(row_y 2)" mouseup 1
      sleep 0.3
      keys Delete ;;
    middle-click-paste)
      # The double-clicked word becomes the primary selection, which the middle button
      # pastes where it clicks, leaving the word itself as it was.
      double_click $first_x "$(row_y 1)"
      xdotool mousemove --window "$main" $end_x "$(row_y 2)" click 2
      sleep 0.3 ;;
  esac
}

# case | the file's bytes | the bytes after the gesture and Save (which appends CR LF)
cases=(
  'emoji-double-click|\xf0\x9f\x98\x80 b\r\n|\x20b\r\n\r\n'
  'triple-click|one two\r\nthree four\r\nfive|one two\r\nfive\r\n'
  'double-click-drag|alpha beta gamma\r\nthree four\r\nfive| four\r\nfive\r\n'
  'middle-click-paste|alpha beta\r\nend|alpha beta\r\nendalpha\r\n'
)

for row in "${cases[@]}"; do
  IFS='|' read -r name before after <<<"$row"
  echo "case: $name"
  doc="$work/$name.Txt"
  printf '%b' "$before" >"$doc"
  start_quillet "$doc"
  pass_welcome "Quillet '97 - $doc"
  sleep 0.3
  gesture "$name"
  keys alt+f s
  want=$(printf '%b' "$after" | od -An -tx1)
  for _ in $(seq 50); do
    [ "$(od -An -tx1 "$doc")" = "$want" ] && break
    sleep 0.1
  done
  expect_bytes "$doc" "$after"
  keys alt+f x
  wait_gone
done
echo "PASS"
