#!/usr/bin/env bash
# The real program on a virtual X display with a private sound server, driven
# with the mouse: "Treklang" must come out of the server byte for byte, and a
# close request made while "Kadence" plays must end the program cleanly.
#
#   desktop_session_test.sh PROGRAM PROBE
set -euo pipefail
program=$1
probe=$2

if [ -z "${HARMOVIK_DESKTOP_INNER:-}" ]; then
  export HARMOVIK_DESKTOP_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

runtime=$(mktemp -d)
# shellcheck source=../sound/private_sound_server.sh
. "$(dirname "$0")/../sound/private_sound_server.sh"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  stop_private_sound_server
  rm -rf "$runtime"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  for log in "$runtime"/*.log; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
  exit 1
}

export XDG_RUNTIME_DIR=$runtime HOME=$runtime
start_private_sound_server "$runtime" || fail "the sound server did not start"

parec -d cap.monitor --raw --format=u8 --rate=11025 --channels=1 \
  </dev/null >"$runtime/recording.raw" 2>"$runtime/parec.log" &
pids+=($!)
sleep 0.5

QT_QPA_PLATFORM=xcb "$program" </dev/null >"$runtime/program.log" 2>&1 &
app=$!
pids+=("$app")
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name '^Harmovik$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the window did not appear"
sleep 0.5

# "Treklang" (75 x 25 at 560, 88): the triad at the start settings.
xdotool mousemove --window "$window" 597 100 click 1
sleep 3.5
"$probe" find "$runtime/recording.raw" 2616 3296 3920 2616 2500 60 ||
  fail "the triad did not come out of the sound server"

# "Kadence" (at 560, 128), then the close box a second into it.
xdotool mousemove --window "$window" 597 140 click 1
sleep 1
"$probe" close "$window"
for _ in $(seq 150); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "the program did not end after the close request"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "The triad played through the sound server; a close during the cadence ended the program cleanly."
