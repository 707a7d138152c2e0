#!/usr/bin/env bash
# Korean typed through a real input method (ibus with its Hangul engine, on a private session
# bus): a syllable being composed when the user clicks elsewhere is committed once, where it
# was composed, and what is typed next goes in at the click. The saved bytes tell.
source "$(dirname "$0")/lib.sh"

command -v ibus-daemon >/dev/null && [ -x /usr/libexec/ibus-engine-hangul ] ||
  skip_or_fail "no ibus with the Hangul engine here"

export GSETTINGS_BACKEND=memory
bus_pid=""
stop_ibus() {
  ibus exit >/dev/null 2>&1 || true
  if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
}
trap 'rc=$?; stop_ibus; (exit $rc); finish' EXIT

address=$(dbus-daemon --session --fork --print-address=1 --print-pid=3 3>"$work/bus.pid")
bus_pid=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$address
ibus-daemon --daemonize --replace --panel=disable --emoji-extension=disable \
  --config=/usr/libexec/ibus-memconf >"$work/ibus.log" 2>&1
for _ in $(seq 50); do
  IBUS_ADDRESS=$(ibus address 2>/dev/null || true)
  [ -n "$IBUS_ADDRESS" ] && [ "$IBUS_ADDRESS" != "(null)" ] && break
  sleep 0.1
done
export IBUS_ADDRESS
ok=""
for _ in $(seq 20); do
  ibus engine hangul >/dev/null 2>&1 && [ "$(ibus engine 2>/dev/null)" = hangul ] && { ok=1; break; }
  sleep 0.5
done
[ -n "$ok" ] || skip_or_fail "the ibus Hangul engine did not start: $(cat "$work/ibus.log")"
export QT_IM_MODULE=ibus

row_y() { echo $((104 + ($1 - 1) * 19)); }
first_x=16

doc="$work/korean.Txt"
printf 'abc def\r\nsecond' >"$doc"
start_quillet "$doc"
pass_welcome "Quillet '97 - $doc"
sleep 0.5
keys End
# Shift+Space turns the engine to Hangul; g k s compose 한 (U+D55C), still being composed.
keys shift+space
xdotool key --delay 150 g k s
sleep 0.5
# A click at the start of the second line ends the composition.
click_in "$main" $first_x "$(row_y 2)"
sleep 1
# Back to Latin letters: x goes in at the click.
keys shift+space
xdotool key --delay 150 x
sleep 0.5
keys alt+f s
after='abc def\xed\x95\x9c\r\nxsecond\r\n'
want=$(printf '%b' "$after" | od -An -tx1)
for _ in $(seq 50); do
  [ "$(od -An -tx1 "$doc")" = "$want" ] && break
  sleep 0.1
done
expect_bytes "$doc" "$after"
keys alt+f x
wait_gone
echo "PASS"
