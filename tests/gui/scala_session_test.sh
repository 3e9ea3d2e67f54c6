#!/usr/bin/env bash
# The window's command line through the real program. Without any display:
# --help, --version and wrong arguments are answered and no window is tried.
# On a virtual X display with a private sound server: "harmovik FILE.scl"
# opens showing the file, and "Treklang" plays the triad at the file's
# frequencies, byte for byte; so do a mapping named before its scale and a
# file name that is no UTF-8. A refused file, or a mapping without its
# scale, shows its message once the window is up, and the window goes on in
# equal temperament.
#
#   scala_session_test.sh PROGRAM PROBE DATA_DIR
set -euo pipefail
program=$1
probe=$2
data=$3

# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"

if [ -z "${HARMOVIK_SCALA_INNER:-}" ]; then
  # No display at all, and a platform that would abort without one: the
  # answers must come before any window toolkit is started.
  headless() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@"; }
  out=$(headless --version) || fail "--version ended with status $?"
  [[ $out =~ ^harmovik\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$out'"
  out=$(headless --help) || fail "--help ended with status $?"
  grep -qF '[SCALE.scl [MAPPING.kbm]]' <<<"$out" || fail "--help does not show the window's usage"
  grep -qF -- '--render' <<<"$out" || fail "--help does not show the render mode"
  for wrong in "--bogus" "a.scl b.kbm c.kbm" "a.scl b.scl" "a.kbm b.KBM"; do
    status=0
    # shellcheck disable=SC2086 # the second case is three words on purpose
    err=$(headless $wrong 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 2 ] || fail "'$wrong' ended with status $status, not 2"
    [ "$(wc -l <<<"$err")" -eq 1 ] || fail "'$wrong' printed more than one line: $err"
    [[ $err == harmovik:* ]] || fail "'$wrong' printed '$err'"
  done
  echo "Without a display: --help, --version and wrong arguments answered."

  export HARMOVIK_SCALA_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

start_session

# Starts the program with the given arguments; sets app and window.
start_program() {
  QT_QPA_PLATFORM=xcb "$program" "$@" </dev/null >>"$runtime/program.log" 2>&1 &
  app=$!
  pids+=("$app")
  window=$(wait_for_window Harmovik) || fail "the window did not appear"
  sleep 0.5
}

stop_program() {
  "$probe" close "$window"
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$app" 2>/dev/null && fail "the program did not end after the close request"
  local status=0
  wait "$app" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# "Treklang" (75 x 25 at 560, 88) at the start settings: C E G and C at 500 ms
# times 5, volume 60.
play_triad() {
  xdotool mousemove --window "$window" 597 100 click 1
  sleep 3.5
}

# just.scl with A at 440 Hz: C 264, E 330, G 396 Hz. The window toolkit's
# own options still reach it.
start_program -platform xcb "$data/just.scl"
play_triad
"$probe" find "$runtime/recording.raw" 2640 3300 3960 2640 2500 60 ||
  fail "the triad at just.scl's frequencies did not come out of the sound server"
stop_program
echo "harmovik just.scl opened showing the file; the triad played its frequencies."

# The mapping first, then its scale: just.scl with C at 256 Hz, E 320 and
# G 384 Hz.
start_program "$data/c256.kbm" "$data/just.scl"
play_triad
"$probe" find "$runtime/recording.raw" 2560 3200 3840 2560 2500 60 ||
  fail "harmovik c256.kbm just.scl did not play just.scl tuned by c256.kbm"
stop_program
echo "harmovik c256.kbm just.scl took the mapping named first."

# A name whose bytes are no UTF-8 opens as it is.
odd=$runtime/$'bad\xff\xfename.scl'
sed 's/Ren stemning fra en fil/Ren, ulige navn/' "$data/just.scl" >"$odd"
# The triad of just.scl has sounded before: it is looked for only in what
# was recorded from here on.
from=$(stat -c %s "$runtime/recording.raw")
start_program "$odd"
play_triad
"$probe" find "$runtime/recording.raw" 2640 3300 3960 2640 2500 60 "$from" ||
  fail "the scale with a name that is no UTF-8 did not open"
stop_program
echo "harmovik \$'bad\\xff\\xfename.scl' opened the file."

# Waits for the message box over $window, titled with the program's name as
# the window is, and closes it with its close box, as there is no window
# manager to give it the keyboard.
close_message() {
  local message
  message=$(wait_for_window Harmovik "$window") || fail "no message box: $1"
  "$probe" close "$message"
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Harmovik$' 2>/dev/null | grep -qx "$message" || return 0
    sleep 0.1
  done
  fail "the message box did not close: $1"
}

# A mapping alone is told that it needs its scale.
start_program "$data/c256.kbm"
close_message "a mapping alone"
stop_program
echo "harmovik c256.kbm showed its message after the window."

# seven.scl is refused: its message comes after the window, which then goes
# on in equal temperament.
start_program "$data/seven.scl"
close_message "the refused file"
play_triad
"$probe" find "$runtime/recording.raw" 2616 3296 3920 2616 2500 60 ||
  fail "after the refused file the triad was not in equal temperament"
stop_program
echo "harmovik seven.scl showed its message after the window and went on in equal temperament."
