#!/usr/bin/env bash
# Typing into the real window, kill -9 at a random moment, and what the journal gives back:
# the text typed up to at most the last second, for an untitled document and for a file
# with CR LF lines and Windows-1252 bytes. The last run of each is recovered through the
# start-up question and saved, which must write exactly that text; a leftover of a kill
# while a journal was made is gone after that start.
#
# RUNS (default 12) kill runs per document; LOSS_REPORT, when set, names a file that gets
# one line per run: the typing lost in milliseconds, or "unreadable"; LOSS_LIMIT_MS (default
# 1000) is the loss that fails the test.
source "$(dirname "$0")/lib.sh"

journal_text=${QUILLET_JOURNAL_TEXT:-$(dirname "$QUILLET")/../tests/journal_text}
[ -x "$journal_text" ] || fail "no journal reader at $journal_text"
runs=${RUNS:-12}
loss_limit=${LOSS_LIMIT_MS:-1000}
recovery="$XDG_STATE_HOME/quillet/recovery"
largest_loss=0
unreadable=0

now_ms() { date +%s%3N; }

# Types numbered chunks one xdotool call at a time, logging when each was handed to the X
# server: "<ms> <characters typed so far>".
type_chunks() {
  local log=$1 total=0 i chunk
  : >"$log"
  for i in $(seq 1 400); do
    chunk=$(printf 'w%03d ' "$i")
    xdotool type --delay 8 "$chunk"
    total=$((total + ${#chunk}))
    echo "$(now_ms) $total" >>"$log"
  done
}

# One run: start (with the file given, if any), type, kill at a random moment, read the
# journal back and check it against what was typed. $1: the text before the typing, as
# UTF-8 in a file; $2...: arguments for the program. The run's text before the timed typing
# (with the first character) is left in $work/base-run.
kill_run() {
  local base=$1 caption="Quillet '97 - Untitled"
  shift
  [ $# -gt 0 ] && caption="Quillet '97 - $1"
  rm -f "$recovery"/*.journal
  start_quillet "$@"
  pass_welcome "$caption"
  click_in "$main" 300 250
  xdotool key ctrl+End
  # One character first, until the journal holds it: the typing measured starts on a
  # program that has taken input and has its journal.
  xdotool type "."
  for _ in $(seq 100); do
    [ -n "$(find "$recovery" -maxdepth 1 -name '*.journal' 2>/dev/null)" ] && break
    sleep 0.05
  done
  cp "$base" "$work/base-run"
  printf '.' >>"$work/base-run"
  base="$work/base-run"
  local log="$work/typed.log" typer start kill_at
  start=$(now_ms)
  type_chunks "$log" &
  typer=$!
  sleep "$((RANDOM % 14 / 10)).$((RANDOM % 10))"
  sleep 0.3
  kill_at=$(now_ms)
  kill -9 "$quillet_pid"
  wait "$quillet_pid" 2>/dev/null || true
  quillet_pid=""
  kill "$typer" 2>/dev/null || true
  wait "$typer" 2>/dev/null || true

  local got="$work/recovered.txt" journals
  journals=$(find "$recovery" -maxdepth 1 -name '*.journal' 2>/dev/null | wc -l)
  if [ "$journals" -eq 0 ]; then
    cp "$base" "$got" # killed before the first commit
  elif [ "$journals" -eq 1 ]; then
    if ! "$journal_text" "$recovery"/*.journal >"$got"; then
      unreadable=$((unreadable + 1))
      [ -n "${LOSS_REPORT:-}" ] && echo unreadable >>"$LOSS_REPORT"
      fail "the journal could not be read back"
    fi
  else
    fail "$journals journals for one document"
  fi
  # What came back is the base text and then a prefix of what was typed.
  local base_len typed_len
  base_len=$(stat -c %s "$base")
  cmp -s -n "$base_len" "$base" "$got" || fail "the text before the typing came back changed"
  typed_len=$(($(stat -c %s "$got") - base_len))
  local typed_all
  typed_all=$(for i in $(seq 1 400); do printf 'w%03d ' "$i"; done)
  [ "$(tail -c +"$((base_len + 1))" "$got")" = "${typed_all:0:$typed_len}" ] ||
    fail "what came back is not what was typed: [$(tail -c +"$((base_len + 1))" "$got")]"
  # Every chunk handed over more than a second before the kill is there. The typing lost
  # runs from the first character missing (its time interpolated within its chunk) to the kill.
  local loss=$((kill_at - start)) when count prev_when=$start prev_count=0
  while read -r when count; do
    if [ "$count" -gt "$typed_len" ] && [ "$prev_count" -le "$typed_len" ]; then
      loss=$((kill_at - prev_when - (when - prev_when) * (typed_len - prev_count + 1) / (count - prev_count)))
    fi
    if [ "$count" -gt "$typed_len" ] && [ $((kill_at - when)) -gt "$loss_limit" ]; then
      fail "typing from $((kill_at - when)) ms before the kill was lost ($typed_len of $count characters back)"
    fi
    prev_when=$when
    prev_count=$count
  done <"$log"
  [ "$prev_count" -le "$typed_len" ] && loss=0
  [ "$loss" -gt "$largest_loss" ] && largest_loss=$loss
  [ -n "${LOSS_REPORT:-}" ] && echo "$loss" >>"$LOSS_REPORT"
  return 0
}

# Starts again, answers the question with Recover (its default button) and saves.
recover_and_save() {
  local caption=$1
  start_quillet
  pass_welcome "Quillet '97 Recovery"
  keys Return
  main=$(wait_window "$caption")
  xdotool windowfocus --sync "$main" 2>/dev/null || true
}

# An untitled document.
printf '' >"$work/base-untitled"
for _ in $(seq "$runs"); do kill_run "$work/base-untitled"; done
cp "$work/recovered.txt" "$work/expected-untitled"
if [ -s "$work/expected-untitled" ]; then
  recover_and_save "Quillet '97 - Untitled"
  keys alt+f s
  wait_window "Save As" >/dev/null
  keys ctrl+a
  type_text "$work/saved.Qlt"
  keys Return
  wait_window "Quillet '97 - $work/saved.Qlt" >/dev/null
  { cat "$work/expected-untitled"; printf '\r\n'; } >"$work/expected-saved"
  cmp "$work/saved.Qlt" "$work/expected-saved" || fail "Save did not write the recovered text"
  keys alt+f x
  wait_gone
fi

# A file with CR LF lines and Windows-1252 bytes.
file="$work/notes.txt"
printf 'caf\xe9\r\nna\xefve\r\n' >"$work/original"
printf 'caf\xc3\xa9\r\nna\xc3\xafve\r\n' >"$work/base-file"
for _ in $(seq "$runs"); do
  cp "$work/original" "$file"
  kill_run "$work/base-file" "$file"
done
typed=$(tail -c +"$(($(stat -c %s "$work/base-file") + 1))" "$work/recovered.txt")  # with the first "." 
if [ -n "$typed" ]; then
  # What a kill while a journal was being made leaves is cleared at the next start.
  leftover="$recovery/.1700000000000-1-1.journal.new"
  printf 'half a journal' >"$leftover"
  touch -d '1 hour ago' "$leftover"
  recover_and_save "Quillet '97 - $file"
  [ ! -e "$leftover" ] || fail "the leftover of a kill was not removed at start"
  keys alt+f s
  sleep 1
  { cat "$work/original"; printf '%s\r\n' "$typed"; } >"$work/expected-file"
  cmp "$file" "$work/expected-file" || fail "Save did not write the file's own bytes with the typing"
  keys alt+f x
  wait_gone
fi
[ -z "$(find "$recovery" -maxdepth 1 -name '*.journal')" ] || fail "a journal was left after saving and leaving"

echo "largest loss: $largest_loss ms of typing; journals not read back: $unreadable"
echo "PASS"
