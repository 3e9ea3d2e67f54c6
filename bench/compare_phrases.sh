#!/usr/bin/env bash
# Two builds of Harmovik side by side in one run, taking turns: the phrases
# as the main window plays them, and the start-up. Reports figures; asserts
# nothing.
#
#   bench/compare_phrases.sh BEFORE-BUILD AFTER-BUILD [ROUNDS]   (default 8)
#
# Each build folder (a Release build) needs the targets harmovik and
# rhythm_measure; close_window and startup_measure are AFTER-BUILD's.
# Under Xvfb with a private sound server (null sink), through the real
# program, each round and each build in turn:
#   - click to first sample: a click on "Treklang" (xdotool) until the
#     triad's first sounding byte is in the recording of the sink's monitor
#     (the recorder's own 10 ms delivery included, the same for both);
#   - close mid-phrase: "Kadence" clicked, the window's close box a second
#     after its first sound (close_window), until the process has ended.
# Then, once per build, the rhythm of the cadence as each build's own
# rhythm_measure plays it the way that build's main window does (the
# largest deviation of a chord's start from its written time), and the
# start-up by startup_measure, the two programs in turn.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  sed -n '2,20s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
before=$(realpath "$1")
after=$(realpath "$2")
rounds=${3:-8}

if [ "${HARMOVIK_COMPARE_INNER:-}" != 1 ]; then
  HARMOVIK_COMPARE_INNER=1 exec xvfb-run -n 172 -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    "$0" "$before" "$after" "$rounds"
fi

runtime=$(mktemp -d)
recorder=
# shellcheck source=../tests/sound/private_sound_server.sh
. tests/sound/private_sound_server.sh
cleanup() {
  [ -n "$recorder" ] && kill "$recorder" 2>/dev/null && wait "$recorder" 2>/dev/null
  stop_private_sound_server
  rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime HOME=$runtime
start_private_sound_server "$runtime"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

recording=$runtime/monitor.raw
parec -d cap.monitor --format=u8 --rate=11025 --channels=1 --raw --latency-msec=10 \
  >"$recording" 2>"$runtime/parec.log" &
recorder=$!

echo "== through the program, $rounds rounds, the builds taking turns"
python3 - "$before" "$after" "$rounds" "$recording" <<'PYTHON'
import os, statistics, subprocess, sys, time

before, after, rounds, recording = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
builds = [("before", before), ("after", after)]
close_window = os.path.join(after, "bench", "close_window")
# The buttons' middles in the window (it has a fixed size).
TREKLANG, KADENCE = (597, 100), (597, 140)
SILENCE = 128  # the monitor's bytes while nothing plays

def size():
    return os.path.getsize(recording)

def sound_after(offset, timeout):
    """The moment the recording first holds a sounding byte past offset."""
    deadline = time.monotonic() + timeout
    with open(recording, "rb") as f:
        while time.monotonic() < deadline:
            f.seek(offset)
            chunk = f.read()
            if any(b != SILENCE for b in chunk):
                return time.monotonic()
            offset += len(chunk)
            time.sleep(0.0005)
    return None

def quiet(seconds, timeout=20):
    """Until the recording has held nothing but silence for `seconds`."""
    deadline = time.monotonic() + timeout
    need = int(11025 * seconds)
    while time.monotonic() < deadline:
        with open(recording, "rb") as f:
            f.seek(max(0, size() - need))
            tail = f.read()
        if len(tail) >= need and all(b == SILENCE for b in tail):
            return
        time.sleep(0.05)

def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout

def click(window, at):
    xdotool("mousemove", "--window", window, str(at[0]), str(at[1]), "click", "1")

def one_round(build):
    program = subprocess.Popen([os.path.join(build, "src", "app", "harmovik")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = xdotool("search", "--sync", "--onlyvisible", "--pid", str(program.pid)).split()[0]
        time.sleep(1.0)  # the window settled, its stream not yet opened
        quiet(0.3)
        offset = size()
        clicked = time.monotonic()
        click(window, TREKLANG)
        heard = sound_after(offset, 5)
        if heard is None:
            raise RuntimeError("the triad was never heard")
        first = (heard - clicked) * 1000
        quiet(0.5)
        offset = size()
        click(window, KADENCE)
        if sound_after(offset, 5) is None:
            raise RuntimeError("the cadence was never heard")
        time.sleep(1.0)
        sent = int(subprocess.run([close_window, window], check=True, capture_output=True,
                                  text=True).stdout) / 1e9
        program.wait(timeout=10)
        closed = (time.monotonic() - sent) * 1000
        quiet(0.5)
        return first, closed
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()

results = {name: ([], []) for name, _ in builds}
for r in range(rounds):
    for name, build in builds:
        first, closed = one_round(build)
        results[name][0].append(first)
        results[name][1].append(closed)
        print(f"  round {r + 1:2d} {name:6s}: click to first sample {first:7.1f} ms, "
              f"close mid-phrase {closed:7.1f} ms", flush=True)

def cell(values):
    return f"{statistics.median(values):7.1f} ({min(values):.1f}-{max(values):.1f})"

print()
print(f"  {'median ms (min-max)':32s} {'before':>22s} {'after':>22s}")
for i, what in enumerate(["click on Treklang to first sample", "close mid-Kadence to exit"]):
    print(f"  {what:32s} {cell(results['before'][i]):>22s} {cell(results['after'][i]):>22s}")
PYTHON

kill "$recorder" 2>/dev/null && wait "$recorder" 2>/dev/null || true
recorder=
# rhythm_measure starts a server of its own; two would meet on the bus.
stop_private_sound_server

echo
echo "== rhythm of the cadence, as each build's main window plays it"
# Before: the phrase played on the window's thread, one stream for it, which
# reports the silence between the clips (a chord's start is late by all the
# silence before it). After: through the clip phrase player.
"$before/bench/rhythm_measure" --runs 1 >"$runtime/rhythm-before.txt"
"$after/bench/rhythm_measure" --runs 1 >"$runtime/rhythm-after.txt"
python3 - "$runtime/rhythm-before.txt" "$runtime/rhythm-after.txt" <<'PYTHON'
import re, sys

def section(path, title):
    text = open(path).read()
    start = text.index(title)
    end = text.find("\n", text.find("end to end", start))
    return text[start:end]

old = section(sys.argv[1], "cadence (one stream for the phrase)")
recorded, clips = (int(n) for n in
                   re.search(r"recorded length (\d+) samples .* against (\d+) samples", old).groups())
new = section(sys.argv[2], "cadence, through the clip phrase player")
late = int(re.search(r"from its written time: (\d+) samples", new).group(1))
ends = [re.search(r"end to end: (\w+)", s).group(1) for s in (old, new)]
ms = lambda samples: samples / 11025 * 1000
print(f"  {'':44s} {'before':>16s} {'after':>16s}")
print(f"  {'largest deviation of a chord start':44s} {ms(recorded - clips):13.2f} ms "
      f"{ms(late):13.2f} ms")
print(f"  {'recording equals the clips end to end':44s} {ends[0]:>16s} {ends[1]:>16s}")
PYTHON

echo
echo "== start-up, the two programs in turn (a sound server running, as on a desktop)"
start_private_sound_server "$runtime"
"$after/bench/startup_measure" "$rounds" "$before/src/app/harmovik" "$after/src/app/harmovik" |
  grep -v '^run '
