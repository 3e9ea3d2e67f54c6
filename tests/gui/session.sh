# Sourced by the tests that drive the real program on a virtual X display:
# a runtime folder of its own, a private sound server whose null sink's
# monitor is recorded into $runtime/recording.raw, and the cleanup of every
# process started, on any exit.
#
#   start_session   sets runtime, pids and recording; starts server and recorder
#   fail MESSAGE    prints it with the tail of every log, and exits 1
#   wait_for_window TITLE [OTHER]   prints the id of the visible window so
#                   named (not OTHER) once there is one; returns 1 after 10 s

fail() {
  echo "FAILED: $*" >&2
  for log in "${runtime:-/nonexistent}"/*.log; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
  done
  exit 1
}

# shellcheck source=../sound/private_sound_server.sh
. "$(dirname "${BASH_SOURCE[0]}")/../sound/private_sound_server.sh"

session_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  stop_private_sound_server
  rm -rf "$runtime"
}

start_session() {
  runtime=$(mktemp -d)
  pids=()
  trap session_cleanup EXIT
  export XDG_RUNTIME_DIR=$runtime HOME=$runtime
  start_private_sound_server "$runtime" || fail "the sound server did not start"
  recording=$runtime/recording.raw
  parec -d cap.monitor --raw --format=u8 --rate=11025 --channels=1 \
    </dev/null >"$recording" 2>"$runtime/parec.log" &
  pids+=($!)
  sleep 0.5
}

# Waits for a visible window titled exactly $1 (xdotool itself matches
# titles without regard to case), other than window $2 if given, and prints
# its id.
wait_for_window() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
      [ "$id" = "${2:-}" ] && continue
      [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}
