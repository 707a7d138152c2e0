#!/usr/bin/env bash
# A screen reader on a private accessibility bus reads the text box: its text and its caret.
# Also runs the in-process check that a load reaches screen readers as one change.
if [ -z "${QUILLET_PRIVATE_BUS:-}" ]; then
  exec dbus-run-session -- env QUILLET_PRIVATE_BUS=1 bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
bus_pid=$!
trap 'rc=$?; kill "$bus_pid" 2>/dev/null || true; wait "$bus_pid" 2>/dev/null || true; (exit $rc); finish' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
sleep 1

tests_dir="$(dirname "$QUILLET")/../tests"
QT_QPA_PLATFORM=xcb "$tests_dir/textbox_tst_textview" loadIsOneAccessibleChange accessibleTextAndCaret \
  >"$work/events.log" 2>&1 || { cat "$work/events.log"; fail "accessibility events"; }
grep -q "SKIP" "$work/events.log" && { cat "$work/events.log"; fail "no accessibility bus for the events check"; }

start_quillet
pass_welcome
click_in "$main" 300 250
type_text "Hello reader"
keys Return
type_text "line two"
keys Left Left Left

read_box() {
  /usr/bin/python3 - <<'PY'
import pyatspi
def walk(acc, depth=0):
    if acc is None or depth > 30:
        return None
    try:
        states = acc.getState()
        if states.contains(pyatspi.STATE_MULTI_LINE) and states.contains(pyatspi.STATE_EDITABLE):
            text = acc.queryText()
            return text
    except Exception:
        pass
    for i in range(acc.childCount):
        found = walk(acc.getChildAtIndex(i), depth + 1)
        if found is not None:
            return found
    return None
desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is None or "quillet" not in (app.name or "").lower():
        continue
    text = walk(app)
    if text is not None:
        print(repr(text.getText(0, -1)))
        print(text.caretOffset)
        print(repr(text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[0]))
        break
PY
}
out=""
for _ in $(seq 30); do
  out=$(read_box 2>>"$work/atspi.log" || true)
  [ -n "$out" ] && break
  sleep 0.3
done
echo "$out"
[ "$(sed -n 1p <<<"$out")" = "'Hello reader\\r\\nline two'" ] || fail "text read through AT-SPI: $out"
[ "$(sed -n 2p <<<"$out")" = "19" ] || fail "caret read through AT-SPI: $out"
[ "$(sed -n 3p <<<"$out")" = "'line two'" ] || fail "line read through AT-SPI: $out"

kill "$quillet_pid"
wait "$quillet_pid" 2>/dev/null || true
quillet_pid=""
echo "PASS"
