#!/usr/bin/env bash
# Start-up of Harmovik against a plain Qt Widgets program that shows the same
# content with the toolkit's Danish translation loaded (bench/minimal_qt.cpp):
# time from starting the process to its window being mapped, and peak
# resident memory,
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
# shellcheck source=../tests/sound/private_sound_server.sh
. tests/sound/private_sound_server.sh
trap 'stop_private_sound_server; rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR=$runtime
start_private_sound_server "$runtime"
export QT_QPA_PLATFORM=xcb

echo "Start-up under Xvfb, $runs runs each, taking turns (one warm-up start each first)"
"$build/bench/startup_measure" "$runs" "$PWD/$build/src/app/harmovik" "$PWD/$build/bench/minimal_qt"
