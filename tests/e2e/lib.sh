# Shared steps of the end-to-end tests: the built program on the X display in $DISPLAY,
# driven with xdotool, checked through window names, files and screenshots.
set -euo pipefail

QUILLET=${1:?usage: $0 path/to/quillet}
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY: run through scripts/test"; exit 1; }

work=$(mktemp -d)
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
quillet_pid=""

finish() {
  local rc=$?
  if [ -n "$quillet_pid" ] && kill -0 "$quillet_pid" 2>/dev/null; then
    kill "$quillet_pid" 2>/dev/null || true
    wait "$quillet_pid" 2>/dev/null || true
  fi
  if [ $rc -ne 0 ]; then
    echo "--- program output"; cat "$work/quillet.log" 2>/dev/null || true
    shot="${TMPDIR:-/tmp}/quillet-e2e-failure-$$.png"
    import -window root "$shot" 2>/dev/null && echo "screenshot of the failure: $shot"
  fi
  rm -rf "$work"
  exit $rc
}
trap finish EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Ends a test whose condition is missing here; where scripts/test was meant to provide it
# (QUILLET_REQUIRE_ALL_TESTS=1), the missing condition is a failure instead.
skip_or_fail() {
  [ "${QUILLET_REQUIRE_ALL_TESTS:-0}" != 1 ] || fail "$*"
  echo "SKIP: $*"
  exit 0
}

# Starts the program; arguments go to it as a desktop would hand them over.
start_quillet() {
  "$QUILLET" "$@" >"$work/quillet.log" 2>&1 &
  quillet_pid=$!
}

# Waits until a visible window of the program has exactly this name (other than the
# window ids given after it); prints its id.
wait_window() {
  local name=$1 id pattern
  shift
  pattern="^$(printf '%s' "$name" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
  for _ in $(seq 150); do
    id=$(xdotool search --all --onlyvisible --pid "$quillet_pid" --name "$pattern" 2>/dev/null | grep -vxF -e "${1:-none}" -e "${2:-none}" | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "windows now:" >&2
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do xdotool getwindowname "$w" >&2 || true; done
  fail "no window named '$name'"
}

wait_gone() {
  for _ in $(seq 100); do
    kill -0 "$quillet_pid" 2>/dev/null || { wait "$quillet_pid" 2>/dev/null || true; quillet_pid=""; return 0; }
    sleep 0.1
  done
  fail "the program did not end"
}

# Clicks at x, y inside window id.
click_in() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.2
}

keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 30 "$1"; sleep 0.3; }

expect_bytes() {
  local file=$1 expected=$2
  [ -f "$file" ] || fail "$file was not written"
  local got want
  got=$(od -An -c "$file" | tr -s ' ')
  want=$(printf '%b' "$expected" | od -An -c | tr -s ' ')
  [ "$got" = "$want" ] || fail "bytes of $file: got [$got], expected [$want]"
}

# Passes the welcome window as a user does: its OK button. The main window then bears the
# given caption ("Quillet '97 - Untitled" unless told).
pass_welcome() {
  local welcome caption="Quillet '97 - Untitled"
  [ $# -gt 0 ] && caption=$1
  welcome=$(wait_window "Quillet '97 - Welcome")
  # OK sits at 2640, 4440 twips, 1335 x 615: its middle is about 220, 316 pixels.
  click_in "$welcome" 220 316
  main=$(wait_window "$caption")
  xdotool windowfocus --sync "$main" 2>/dev/null || true
}
