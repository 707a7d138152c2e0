#!/usr/bin/env bash
# Started with a file, as the desktop's menu entry and file manager start it: after the
# welcome window the editor shows that file, and Save writes back to it.
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/my docs"
doc="$work/my docs/notes.Txt"
printf 'first line\nsecond line' >"$doc"
# A relative path, as a shell user gives it, opens the file by its full path.
cd "$work/my docs"
start_quillet notes.Txt
cd /
pass_welcome "Quillet '97 - $doc"

# The opened document ends in its second line; the typed text goes there, with the
# file's own LF line end, and Save writes to the file without a dialog.
click_in "$main" 300 250
keys ctrl+End
type_text " and more"
keys alt+f s
for _ in $(seq 50); do
  grep -q 'more' "$doc" && break
  sleep 0.1
done
expect_bytes "$doc" 'first line\nsecond line and more\r\n'

keys alt+f x
wait_gone

# A name that is not UTF-8 (é in Latin-1) opens and saves under its own bytes; the title
# shows the stray byte as a replacement character.
raw="$work/my docs/caf"$'\xe9'".Txt"
printf 'old' >"$raw"
start_quillet "$raw"
pass_welcome "Quillet '97 - $work/my docs/caf"$'\xef\xbf\xbd'".Txt"
click_in "$main" 300 250
keys ctrl+End
type_text " new"
keys alt+f s
for _ in $(seq 50); do
  grep -q 'new' "$raw" && break
  sleep 0.1
done
expect_bytes "$raw" 'old new\r\n'
keys alt+f x
wait_gone

# U+1F480 is D83D DC80 in UTF-16, its second half among the stand-ins for stray bytes: the
# name still opens and saves under its own bytes, and the title shows the character.
skull="$work/my docs/"$'\xf0\x9f\x92\x80'" list.Txt"
printf 'old' >"$skull"
start_quillet "$skull"
pass_welcome "Quillet '97 - $skull"
click_in "$main" 300 250
keys ctrl+End
type_text " new"
keys alt+f s
for _ in $(seq 50); do
  grep -q 'new' "$skull" && break
  sleep 0.1
done
expect_bytes "$skull" 'old new\r\n'
keys alt+f x
wait_gone
echo "PASS"
