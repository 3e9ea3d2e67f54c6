#!/usr/bin/env bash
# The whole tuner's processor time while it listens: the real program on a
# virtual X display (with a window manager, for the keys), a private
# PulseAudio server whose null sink's monitor is the default source, and a
# steady tone played into that sink by paplay, a process of its own. The
# program starts, Ctrl+M opens "Stem instrumentet", and after a few seconds
# to settle the program's processor time (user and system, all its threads,
# from /proc/PID/stat) is taken over SECONDS seconds, as a share of one
# core. The cases take turns, RUNS times each, and the median is reported:
# the main window alone (the tuner closed), the tuner hearing a 440 Hz sine,
# a 110 Hz sawtooth (a low tone rich in partials), and silence ("Ingen
# tone"); and the sawtooth with "Stemmevejledning" (Ctrl+G) open too, its
# first step chosen, so that the tuner also measures that step's beats.
# Reports figures; asserts nothing.
#
#   bench/tuner_window_cpu.sh [RUNS [SECONDS]]   (default 3 runs of 20 s;
#                                                 build tree: build/bench)
#
# With HARMOVIK_BENCH_SCREENSHOTS=DIR it also saves the screen of every run
# into DIR as it begins to measure.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
runs=${1:-3}
seconds=${2:-20}
build=${HARMOVIK_BENCH_BUILD:-build/bench}
settle=3
rate=48000

if [ "${HARMOVIK_BENCH_BUILT:-}" != 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHARMOVIK_TESTS=OFF >/dev/null
  cmake --build "$build" -j4 --target harmovik >/dev/null
fi
program=$PWD/$build/src/app/harmovik

runtime=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  stop_private_sound_server
  rm -rf "$runtime"
}
# shellcheck source=../tests/sound/private_sound_server.sh
. tests/sound/private_sound_server.sh
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime HOME=$runtime

# A display of its own, numbered by the server itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$runtime/display" \
  </dev/null >"$runtime/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$runtime/display" ] && break
  sleep 0.1
done
[ -s "$runtime/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$runtime/display")
export DISPLAY
openbox </dev/null >"$runtime/openbox.log" 2>&1 &
pids+=($!)

start_private_sound_server "$runtime" "$rate" float32le
pactl set-default-source cap.monitor

sox -n -r "$rate" -c 1 -b 16 "$runtime/sine.wav" synth $((settle + seconds + 10)) sine 440 gain -6
sox -n -r "$rate" -c 1 -b 16 "$runtime/sawtooth.wav" synth $((settle + seconds + 10)) sawtooth 110 gain -6

# Waits for a visible window titled exactly $1; prints its id.
wait_for_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "the window \"$1\" did not appear" >&2
  return 1
}

# The key $2 in the main window $1 until the window titled $3 is there: a
# key pressed while the main window is still being mapped may go astray.
open_window() {
  for _ in $(seq 10); do
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key "$2"
    for _ in $(seq 20); do
      xdotool search --onlyvisible --name "^$3\$" >/dev/null 2>&1 && return 0
      sleep 0.1
    done
  done
  echo "the window \"$3\" did not open" >&2
  return 1
}

# The processor time of process $1 so far, in clock ticks: fields 14 and 15
# of its stat line, counted after the name in parentheses, which may hold
# spaces.
ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}

# One run of case $1 (main, sine, sawtooth, silence, guide): prints the
# share of a core in per cent.
measure() {
  local what=$1 app tone='' main before after
  local wav=$what
  [ "$what" = guide ] && wav=sawtooth
  if [ "$wav" = sine ] || [ "$wav" = sawtooth ]; then
    paplay -d cap "$runtime/$wav.wav" </dev/null >>"$runtime/paplay.log" 2>&1 &
    tone=$!
  fi
  QT_QPA_PLATFORM=xcb "$program" </dev/null >>"$runtime/program.log" 2>&1 &
  app=$!
  main=$(wait_for_window Harmovik)
  if [ "$what" != main ]; then
    open_window "$main" ctrl+m "Stem instrumentet"
  fi
  if [ "$what" = guide ]; then
    open_window "$main" ctrl+g Stemmevejledning
  fi
  sleep "$settle"
  # What the windows showed as the measurement began, to check by eye.
  if [ -n "${HARMOVIK_BENCH_SCREENSHOTS:-}" ]; then
    import -window root "$HARMOVIK_BENCH_SCREENSHOTS/$what-$run.png"
  fi
  before=$(ticks "$app")
  sleep "$seconds"
  after=$(ticks "$app")
  kill "$app"
  wait "$app" 2>/dev/null || true
  if [ -n "$tone" ]; then
    kill "$tone" 2>/dev/null || true
    wait "$tone" 2>/dev/null || true
  fi
  awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" \
    'BEGIN { printf "%.2f\n", 100 * t / hz / s }'
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cases=(main sine sawtooth silence guide)
declare -A results
for run in $(seq "$runs"); do
  for what in "${cases[@]}"; do
    results[$what]+="$(measure "$what") "
  done
done

echo "Processor time of the harmovik process over $seconds s, share of one core ($runs runs, median):"
printf '  %-46s %8s   %s\n' case median runs
describe() {
  case $1 in
    main) echo "main window alone, tuner closed" ;;
    sine) echo "tuner open, 440 Hz sine" ;;
    sawtooth) echo "tuner open, 110 Hz sawtooth" ;;
    silence) echo "tuner open, no tone (\"Ingen tone\")" ;;
    guide) echo "tuner and guide open, 110 Hz sawtooth" ;;
  esac
}
for what in "${cases[@]}"; do
  # shellcheck disable=SC2086 # the runs' figures, one word each
  printf '  %-46s %7s%%   %s\n' "$(describe "$what")" \
    "$(printf '%s\n' ${results[$what]} | median)" "${results[$what]% }"
done
