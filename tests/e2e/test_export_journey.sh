#!/usr/bin/env bash
# Export through the real window: Rich Text and Write 3.0 into the documents folder, each
# confirmed by its message, both files read back by real readers; Exit hides the window.
source "$(dirname "$0")/lib.sh"

docs="$HOME/Documents"

start_quillet
pass_welcome
click_in "$main" 300 250
type_text "Export me"
keys Return
type_text "second line"

keys alt+f e
export_window=$(wait_window "Export...")
# The buttons are 3135 x 615 twips at the left edge: their middles are about 105 pixels
# across and 20 pixels below their tops (840 and 1560 twips for Rich Text and Write).
click_in "$export_window" 105 76
box=$(wait_window "Quillet '97 Export")
keys Return
[ -f "$docs/Export1.Rtf" ] || fail "no Export1.Rtf in $docs"

click_in "$export_window" 105 124
box=$(wait_window "Quillet '97 Export" "$box")
keys Return
[ -f "$docs/Export1.Wri" ] || fail "no Export1.Wri in $docs"

# Read back: the Write file by libwps, the Rich Text file by LibreOffice.
got=$(wps2text "$docs/Export1.Wri" 2>/dev/null | tr -d '\r')
[ "$got" = "$(printf 'Export me\nsecond line')" ] || fail "Write file reads back as [$got]"
soffice --headless "-env:UserInstallation=file://$work/lo-profile" --convert-to txt:Text \
  --outdir "$work/back" "$docs/Export1.Rtf" >/dev/null 2>&1 || true
got=$(sed 's/^\xef\xbb\xbf//' "$work/back/Export1.txt" 2>/dev/null | tr -d '\r')
[ "$got" = "$(printf 'Export me\nsecond line')" ] || fail "Rich Text file reads back as [$got]"

# Exit hides the window; File > Export shows the same one again.
click_in "$export_window" 105 372
for _ in $(seq 50); do
  xwininfo -id "$export_window" 2>/dev/null | grep -q 'IsViewable' || break
  sleep 0.1
done
xwininfo -id "$export_window" | grep -q 'IsUnMapped' || fail "Exit did not hide the export window"
xdotool windowactivate --sync "$main" 2>/dev/null || true
keys alt+f e
again=$(wait_window "Export...")
[ "$again" = "$export_window" ] || fail "a second export window ($again, first $export_window)"
echo "PASS"
