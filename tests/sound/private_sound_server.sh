# shellcheck shell=bash
# Sourced by scripts that need a private PulseAudio server: a null sink
# "cap" at the clips' format (11025 Hz, unsigned 8-bit, mono) in a runtime
# folder of its own, so that nothing on the machine is touched.
#
#   start_private_sound_server DIR [RATE FORMAT]
#                                    starts it in DIR (mode 700); sets
#                                    PULSE_SERVER and SOUND_SERVER_PID
#   stop_private_sound_server        stops it by its PID
#
# The server's command line is written here only: the C++ tests' server
# (private_sound_server.cpp) runs this file too, as
#
#   bash private_sound_server.sh --exec DIR [RATE FORMAT]
#
# which replaces the shell with the server in the foreground, so that its
# process is the server itself. RATE and FORMAT give the sink another
# format, such as 48000 float32le, for the held chord's stream, which plays
# at the sink's own rate.

# Replaces the current shell with the server for runtime folder DIR; its
# socket is DIR/pulse/native. RATE and FORMAT default to the clips' own.
exec_private_sound_server() {
  local dir=$1 rate=${2:-11025} format=${3:-u8}
  mkdir -p "$dir/pulse"
  XDG_RUNTIME_DIR=$dir HOME=$dir exec pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit \
    -n --use-pid-file=no \
    --load="module-null-sink sink_name=cap rate=$rate format=$format channels=1 norewinds=1" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$dir/pulse/native"
}

start_private_sound_server() {
  local dir=$1 rate=${2:-} format=${3:-}
  chmod 700 "$dir"
  (exec_private_sound_server "$dir" "$rate" "$format") </dev/null >"$dir/pulse.log" 2>&1 &
  SOUND_SERVER_PID=$!
  export PULSE_SERVER=unix:$dir/pulse/native
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "the private sound server did not start:" >&2
  cat "$dir/pulse.log" >&2
  return 1
}

stop_private_sound_server() {
  [ -n "${SOUND_SERVER_PID:-}" ] || return 0
  kill "$SOUND_SERVER_PID" 2>/dev/null || true
  wait "$SOUND_SERVER_PID" 2>/dev/null || true
  SOUND_SERVER_PID=
}

# Run rather than sourced: `--exec DIR` becomes the server.
if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${1:-}" = --exec ] && [ -n "${2:-}" ]; then
  exec_private_sound_server "$2" "${3:-}" "${4:-}"
fi
