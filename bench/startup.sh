#!/usr/bin/env bash
# Start-up of Harmovik against a minimal Qt Widgets program: time from
# starting the process to its window being mapped, and peak resident memory,
# under Xvfb with a private PulseAudio server (null sink) running, as on a
# desktop. Reports figures; asserts nothing.
#
#   bench/startup.sh [RUNS]        (default 15; build tree: build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-15}
build=${HARMOVIK_BENCH_BUILD:-build/bench}

if [ "${HARMOVIK_STARTUP_INNER:-}" != 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHARMOVIK_TESTS=OFF >/dev/null
  cmake --build "$build" -j4 --target harmovik minimal_qt startup_measure >/dev/null
  HARMOVIK_STARTUP_INNER=1 HARMOVIK_BENCH_BUILD="$build" \
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$runs"
fi

runtime=$(mktemp -d)
trap 'kill "$pulse" 2>/dev/null; wait "$pulse" 2>/dev/null; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime PULSE_RUNTIME_PATH=$runtime
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink sink_name=bench" \
  -L "module-native-protocol-unix socket=$runtime/native auth-anonymous=1" \
  >"$runtime/pulse.log" 2>&1 &
pulse=$!
for _ in $(seq 100); do [ -S "$runtime/native" ] && break; sleep 0.05; done
export PULSE_SERVER=unix:$runtime/native QT_QPA_PLATFORM=xcb

echo "Start-up under Xvfb, $runs runs each, taking turns (one warm-up start each first)"
"$build/bench/startup_measure" "$runs" "$PWD/$build/src/app/harmovik" "$PWD/$build/bench/minimal_qt"
