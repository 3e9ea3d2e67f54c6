#!/usr/bin/env bash
# The real program on a virtual X display with a private sound server, driven
# with the mouse: "Treklang" must come out of the server byte for byte; a
# click on "Treklang" during the scale must sound after the whole scale; and
# Esc during "Kadence" must end it and drop a click made meanwhile; Ctrl+L
# and Ctrl+I must open the listening and intervals windows; "Kadence" must
# sound whole and in its rhythm while the listening window's file dialog is
# open; and a close request made while "Kadence"
# plays, with or without more cadences clicked meanwhile, must end the
# program within 200 ms with status 0.
#
#   desktop_session_test.sh PROGRAM PROBE
set -euo pipefail
program=$1
probe=$2
# The build may loosen the bound where its own checks slow the exit down.
close_limit_ms=${HARMOVIK_CLOSE_LIMIT_MS:-200}

if [ -z "${HARMOVIK_DESKTOP_INNER:-}" ]; then
  export HARMOVIK_DESKTOP_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

# shellcheck source=session.sh
. "$(dirname "$0")/session.sh"
start_session

# Starts the program and waits for its window: sets app and window.
start_program() {
  QT_QPA_PLATFORM=xcb "$program" </dev/null >>"$runtime/program.log" 2>&1 &
  app=$!
  pids+=("$app")
  window=$(wait_for_window Harmovik) || fail "the window did not appear"
  sleep 0.5
}

# Clicks the middle of a phrase button (75 x 25 at 560, y) in the window.
click_phrase_button() {
  xdotool mousemove --window "$window" 597 $(($1 + 12)) click 1
}
skala=48 treklang=88 kadence=128

# Sends the close request and waits for the program to end: it must end
# within the limit, with status 0. The end is seen by polling every few
# milliseconds (the shell reaps its child as soon as it ends), which adds at
# most that much to the time measured.
close_and_time() {
  local what=$1 sent ended status=0
  sent=$("$probe" close "$window") || fail "the close request could not be sent"
  for _ in $(seq 1000); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.005
  done
  ended=$(date +%s%N)
  kill -0 "$app" 2>/dev/null && fail "$what: the program did not end after the close request"
  wait "$app" || status=$?
  local ms=$(((ended - sent) / 1000000))
  echo "close to exit, $what: $ms ms"
  [ "$status" -eq 0 ] || fail "$what: the program ended with status $status"
  [ "$ms" -lt "$close_limit_ms" ] ||
    fail "$what: the program took $ms ms to end after the close request (limit $close_limit_ms ms)"
}

# Finds a clip at or after byte $from of the recording; sets from to its end.
find_next() {
  local what=$1 found
  shift
  found=$("$probe" find "$recording" "$@" "$from" 2>>"$runtime/probe.log") ||
    fail "$what was not found after byte $from of the recording"
  from=${found#* }
}

start_program

# "Treklang": the triad at the start settings.
click_phrase_button $treklang
sleep 3.5
"$probe" find "$recording" 2616 3296 3920 2616 2500 60 >/dev/null ||
  fail "the triad did not come out of the sound server"

# "Skala", and "Treklang" clicked while the scale sounds: the whole scale,
# then the triad after it.
start=$(stat -c %s "$recording")
click_phrase_button $skala
sleep 1
click_phrase_button $treklang
sleep 7.5
from=$start
notes=(2616 2937 3296 3492 3920 4400 4939 5232 4939 4400 3920 3492 3296 2937 2616)
for i in "${!notes[@]}"; do
  ms=250
  case $i in 0 | 7 | 14) ms=500 ;; esac
  f=${notes[$i]}
  find_next "note $((i + 1)) of the scale" "$f" "$f" "$f" "$f" "$ms" 60
done
find_next "the triad clicked during the scale, after the scale" 2616 3296 3920 2616 2500 60

# "Kadence", "Treklang" clicked while it plays, then Esc a second in: the
# cadence ends and the triad clicked meanwhile never sounds; the program goes
# on, and Ctrl+L and Ctrl+I open the listening and intervals windows.
start=$(stat -c %s "$recording")
click_phrase_button $kadence
sleep 0.5
click_phrase_button $treklang
sleep 0.5
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Escape
# Long enough for the rest of the cadence (9 s in all) and the triad after
# it, had they been played.
sleep 11
"$probe" find "$recording" 1308 1308 1308 1308 500 60 "$start" >/dev/null 2>&1 ||
  fail "the cadence's first note did not sound"
if "$probe" find "$recording" 2616 1960 1648 654 1500 60 "$start" >/dev/null 2>&1; then
  fail "the cadence went on to its last chord after Esc"
fi
if "$probe" find "$recording" 2616 3296 3920 2616 2500 60 "$start" >/dev/null 2>&1; then
  fail "the triad clicked during the stopped cadence sounded"
fi
kill -0 "$app" 2>/dev/null || fail "the program ended at Esc"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key ctrl+l
listening=
for _ in $(seq 50); do
  listening=$(xdotool search --onlyvisible --name '^Lyt og sammenlign$' 2>/dev/null | head -n1 || true)
  [ -n "$listening" ] && break
  sleep 0.1
done
[ -n "$listening" ] || fail "Ctrl+L did not open the listening window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key ctrl+i
intervals=
for _ in $(seq 50); do
  intervals=$(xdotool search --onlyvisible --name '^Intervaller og svævninger$' 2>/dev/null | head -n1 || true)
  [ -n "$intervals" ] && break
  sleep 0.1
done
[ -n "$intervals" ] || fail "Ctrl+I did not open the intervals window"

# "Kadence" with the listening window's "Fra fil..." dialog opened a second
# into it and kept open for three seconds: the cadence goes on playing
# meanwhile, the whole of it bit for bit and every chord right after the one
# before, with no gap.
start=$(stat -c %s "$recording")
# The other windows may lie over the main window's buttons.
xdotool windowraise "$window"
sleep 0.3
click_phrase_button $kadence
sleep 1
xdotool windowraise "$listening"
xdotool windowfocus --sync "$listening" 2>/dev/null || true
xdotool key alt+a End
dialog=
for _ in $(seq 50); do
  dialog=$(xdotool search --onlyvisible --name '^Åbn Scala-fil$' 2>/dev/null | head -n1 || true)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "the listening window's file dialog did not open"
sleep 3
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Escape
# The rest of the cadence (9 s in all) and the recorder's flush.
sleep 6
"$probe" phrase "$recording" cadence "$start" >/dev/null ||
  fail "the cadence did not sound whole and in its rhythm while the dialog was open"
kill -0 "$app" 2>/dev/null || fail "the program ended during the dialog"

# "Kadence", then the close box a second into it.
click_phrase_button $kadence
sleep 1
close_and_time "during the cadence"

# "Kadence" with four more cadences clicked while it plays, then the close
# box: what was clicked meanwhile is dropped with the rest of the cadence.
start_program
click_phrase_button $kadence
sleep 0.3
xdotool click --repeat 4 --delay 150 1
sleep 0.5
close_and_time "during the cadence, four more cadences clicked"

echo "The triad played through the sound server, a triad clicked during the scale followed the scale, Esc stopped a cadence and dropped the click made during it, Ctrl+L and Ctrl+I opened the listening and intervals windows, the cadence sounded whole and in its rhythm through the listening window's file dialog, and a close during the cadence ended the program at once and cleanly."
