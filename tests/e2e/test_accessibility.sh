#!/usr/bin/env bash
# A screen reader on a private accessibility bus reads the text box: its name, its text, its
# caret, and a wrapped paragraph row by row, as Up and Down move through it. Also runs the
# in-process checks of what screen readers are told of loads and edits.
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
QT_QPA_PLATFORM=xcb "$tests_dir/textbox_tst_textview" loadIsOneAccessibleChange accessibleTextAndCaret deletingASelectionIsAnnounced \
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

# One paragraph of about four hundred characters, far wider than the box: the screen
# reader's lines are its rows on the screen, each a part of the paragraph.
doc="$work/paragraph.Txt"
for i in $(seq 40); do printf 'word%02d sits ' "$i"; done >"$doc"
printf 'end\r\nlast line' >>"$doc"
start_quillet "$doc"
pass_welcome "Quillet '97 - $doc"

read_rows() {
  /usr/bin/python3 - <<'PY'
import pyatspi
def walk(acc, depth=0):
    if acc is None or depth > 30:
        return None
    try:
        states = acc.getState()
        if states.contains(pyatspi.STATE_MULTI_LINE) and states.contains(pyatspi.STATE_EDITABLE):
            return acc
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
    box = walk(app)
    if box is None:
        continue
    text = box.queryText()
    whole = text.getText(0, -1)
    if "last line" not in whole:
        break
    print("name", repr(box.name))
    offset, rows = 0, []
    while offset < len(whole) and len(rows) < 50:
        row, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
        if start != offset or end <= start:
            print("bad row", offset, start, end)
            break
        # The row's first and last characters are shown at the same height.
        first = text.getCharacterExtents(start, pyatspi.DESKTOP_COORDS)
        last = text.getCharacterExtents(end - 1 if not row.endswith("\n") else end - 3, pyatspi.DESKTOP_COORDS)
        rows.append((row, first[1] == last[1]))
        offset = end
    print("rows", len(rows))
    print("joined", "".join(r for r, _ in rows) == whole)
    print("level", all(level for _, level in rows))
    print("longest", max(len(r) for r, _ in rows))
    middle = text.getTextAtOffset(200, pyatspi.TEXT_BOUNDARY_LINE_START)
    print("middle", middle[1] <= 200 < middle[2] and len(middle[0]) < 150)
    break
PY
}
out=""
for _ in $(seq 30); do
  out=$(read_rows 2>>"$work/atspi.log" || true)
  [ -n "$out" ] && break
  sleep 0.3
done
echo "$out"
grep -qx "name 'Document text'" <<<"$out" || fail "the box's accessible name: $out"
rows=$(sed -n 's/^rows //p' <<<"$out")
[ -n "$rows" ] && [ "$rows" -ge 4 ] || fail "the paragraph read as $rows rows: $out"
grep -qx "joined True" <<<"$out" || fail "the rows do not make up the text: $out"
grep -qx "level True" <<<"$out" || fail "a row spans two rows of the screen: $out"
grep -qx "middle True" <<<"$out" || fail "the line at the middle of the paragraph: $out"

kill "$quillet_pid"
wait "$quillet_pid" 2>/dev/null || true
quillet_pid=""
echo "PASS"
