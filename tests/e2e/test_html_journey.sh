#!/usr/bin/env bash
# A new page from the template, a heading through its window, saved through the real dialog
# under a name without an extension.
source "$(dirname "$0")/lib.sh"

# Waits for a visible window of the program with exactly this name; prints its id. Every
# condition must hold: by default xdotool matches a window that meets any one of them.
wait_title() {
  local pattern id
  pattern="^$(printf '%s' "$1" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
  for _ in $(seq 150); do
    id=$(xdotool search --all --onlyvisible --pid "$quillet_pid" --name "$pattern" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  fail "no window named '$1'"
}

start_quillet
pass_welcome
click_in "$main" 300 250

keys alt+i n
# The caret to the end of the page, then Insert heading.
keys ctrl+End
keys alt+i h
header=$(wait_title "Quillet '97 - Insert HTML header")
# "Large header" sits at 120, 1320 twips, 1215 x 495: its middle is about 48, 104 pixels.
click_in "$header" 48 104
[ -z "$(xdotool search --all --onlyvisible --pid "$quillet_pid" --name 'Insert HTML header')" ] ||
  fail "the header window stayed open"

keys alt+i v
wait_title "Save As" >/dev/null
keys ctrl+a
type_text "$work/page"
keys Return
wait_title "Quillet '97 - $work/page" >/dev/null

spaces() { printf '%*s' "$1" ''; }
{
  printf '<HTML>'; spaces 169; printf '<HEAD>'; spaces 169; printf '<TITLE> Enter title here </TITLE>'
  spaces 136; printf '</HEAD>'; spaces 169; printf '<BODY>'; spaces 169; spaces 6; printf '</BODY>'
  spaces 173; printf '</HTML>'; printf '<H1>Example</H1>\r\n'
} >"$work/expected"
[ -f "$work/page" ] || fail "no file was written under the name typed"
[ "$(stat -c %s "$work/page")" -eq 1081 ] || fail "page has $(stat -c %s "$work/page") bytes, expected 1081"
cmp "$work/page" "$work/expected" || fail "the saved page differs from the template with its heading"
[ ! -e "$XDG_CONFIG_HOME/QUILLET.INI" ] || fail "saving a page wrote font settings"

# Saved: leaving asks nothing.
keys alt+f x
wait_gone
echo "PASS"
