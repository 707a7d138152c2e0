#!/usr/bin/env bash
# The open file changed by another program: coming back to the editor asks once whether to
# read it again; No keeps the text, Yes reads the file as it is now.
source "$(dirname "$0")/lib.sh"

doc="$work/notes.Txt"
printf 'first version' >"$doc"
start_quillet "$doc"
pass_welcome "Quillet '97 - $doc"

# Another program's window, to leave the editor for and come back from.
xmessage -name elsewhere -title elsewhere "another program" &
other_pid=$!
trap 'kill $other_pid 2>/dev/null || true; finish' EXIT
other=""
for _ in $(seq 100); do
  other=$(xdotool search --onlyvisible --name '^elsewhere$' 2>/dev/null | head -n1 || true)
  [ -n "$other" ] && break
  sleep 0.1
done
[ -n "$other" ] || fail "no other window"

# The editor is activated without waiting for it: a question it asks takes the activation.
go_away_and_back() {
  xdotool windowactivate --sync "$other" 2>/dev/null || true
  sleep 0.5
  xdotool windowactivate "$main" 2>/dev/null || true
  sleep 1
}

# Boxes titled with the caption, other than the main window.
boxes_shown() {
  xdotool search --all --onlyvisible --pid "$quillet_pid" --name "^Quillet '97 - $(printf '%s' "$doc" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$" 2>/dev/null |
    grep -vxF "$main" | wc -l
}

# Leaving and coming back with the file as it was asks nothing.
go_away_and_back
[ "$(boxes_shown)" = 0 ] || fail "asked though the file had not changed"

# Changed elsewhere: asked on return; No (the default) keeps the text.
xdotool windowactivate --sync "$other" 2>/dev/null || true
printf 'second version' >"$doc"
sleep 0.5
xdotool windowactivate "$main" 2>/dev/null || true
box=$(wait_window "Quillet '97 - $doc" "$main")
keys Return
sleep 0.5
[ "$(boxes_shown)" = 0 ] || fail "the question stayed"

# Once per change: coming back again asks nothing.
go_away_and_back
[ "$(boxes_shown)" = 0 ] || fail "asked twice about one change"

# Save still guards the file: its own question about the changed file comes, and No
# writes nothing.
keys alt+f s
ask=$(wait_window "Quillet '97" "$main")
keys Return
sleep 0.5
expect_bytes "$doc" 'second version'

# Changed again: asked again; Yes reads it.
printf 'third version' >"$doc"
go_away_and_back
box=$(wait_window "Quillet '97 - $doc" "$main")
keys alt+y
sleep 0.5
[ "$(boxes_shown)" = 0 ] || fail "the question stayed after Yes"
# The text read is the third version: saved back, it is that plus the line end.
keys alt+f s
for _ in $(seq 50); do
  [ "$(wc -c <"$doc")" = 15 ] && break
  sleep 0.1
done
expect_bytes "$doc" 'third version\r\n'
# The program's own save is no change to ask about.
go_away_and_back
[ "$(boxes_shown)" = 0 ] || fail "asked about the program's own save"

keys alt+f x
wait_gone
echo "PASS"
