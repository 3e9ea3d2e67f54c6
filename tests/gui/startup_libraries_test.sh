#!/usr/bin/env bash
# The real program on a virtual X display with a private sound server: its
# window is up without the sound server's client library, FFTW or Qt SVG
# loaded (none of them is among the libraries loaded before main, and FFTW
# and the SVG module are not in the process once the window is mapped; Qt
# SVG itself may come with the image format plugins Qt's style loads to
# paint a group box, as in any Qt window); the sound
# server's module is then loaded of its own accord, and "Treklang" comes out
# of the server through it. A program without its modules beside it still
# opens its window, says on standard error why there is no sound at the
# click, and goes on.
#
#   startup_libraries_test.sh PROGRAM PROBE
set -euo pipefail
program=$1
probe=$2

if [ -z "${HARMOVIK_DESKTOP_INNER:-}" ]; then
  export HARMOVIK_DESKTOP_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"
start_session

# Starts $1 with the loader's account of every library it loads, and waits
# for its window: sets app and window.
start_program() {
  LD_DEBUG=files LD_DEBUG_OUTPUT="$runtime/loader" QT_QPA_PLATFORM=xcb "$1" </dev/null \
    >>"$runtime/program.log" 2>&1 &
  app=$!
  pids+=("$app")
  window=$(wait_for_window Harmovik) || fail "the window did not appear"
}

# Fails when the process has the library matching $1 mapped.
refuse_mapped() {
  if grep -q "$1" "/proc/$app/maps"; then
    fail "$2: $(grep -o "[^ ]*$1[^ ]*" "/proc/$app/maps" | head -n1) is loaded"
  fi
}

start_program "$program"
# At once, before anything is clicked.
refuse_mapped 'libfftw3' "the window is mapped"
refuse_mapped 'harmovik_svg' "the window is mapped"
loader_log="$runtime/loader.$app"
[ -s "$loader_log" ] || fail "the loader wrote no account to $loader_log"
before_main=$(sed '/transferring control/q' "$loader_log")
grep -q 'transferring control' <<<"$before_main" || fail "the loader's account has no start of main"
for library in libpulse libsndfile libfftw3 libQt6Svg harmovik_pulse harmovik_svg; do
  if grep -q "file=$library" <<<"$before_main"; then
    fail "$library is loaded before main: $(grep "file=$library" <<<"$before_main" | head -n1)"
  fi
done

# The sound server's module follows once the window is up, unasked.
for _ in $(seq 100); do
  grep -q 'harmovik_pulse\.so' "/proc/$app/maps" && break
  sleep 0.05
done
grep -q 'harmovik_pulse\.so' "/proc/$app/maps" || fail "the sound module was not loaded after the start"
grep -q 'libpulse\.so' "/proc/$app/maps" || fail "the sound module did not bring the sound library"

# "Treklang" (75 x 25 at 560, 88) through the module: the triad at the start
# settings comes out of the server.
xdotool mousemove --window "$window" 597 100 click 1
found=
for _ in $(seq 40); do
  if "$probe" find "$recording" 2616 3296 3920 2616 2500 60 >/dev/null 2>&1; then
    found=1
    break
  fi
  sleep 0.25
done
[ -n "$found" ] || fail "the triad did not come out of the sound server"
refuse_mapped 'libfftw3' "after the triad"
refuse_mapped 'harmovik_svg' "after the triad"
kill "$app"
wait "$app" 2>/dev/null || true

# The program alone, without the modules beside it.
alone=$runtime/alone
mkdir "$alone"
cp "$program" "$alone/harmovik"
: >"$runtime/program.log"
HARMOVIK_MODULE_DIR='' start_program "$alone/harmovik"
xdotool mousemove --window "$window" 597 100 click 1
for _ in $(seq 100); do
  grep -q 'no sound' "$runtime/program.log" && break
  sleep 0.05
done
grep -q '^harmovik: no sound: the sound module could not be loaded: harmovik_pulse.so not found' \
  "$runtime/program.log" || fail "no line on standard error says why there is no sound"
xdotool mousemove --window "$window" 597 100 click 1
sleep 0.5
kill -0 "$app" 2>/dev/null || fail "the program without its sound module ended at a click"
[ "$(grep -c 'no sound' "$runtime/program.log")" -eq 1 ] ||
  fail "the missing module is said more than once"
echo "the window starts without the sound library, FFTW and Qt SVG; sound comes through the module"
