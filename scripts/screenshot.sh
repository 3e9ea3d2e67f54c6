#!/usr/bin/env bash
# Takes a picture of the window at start-up under a virtual X server and
# saves it as docs/screenshot.png (or the path given).
# Usage: scripts/screenshot.sh [program] [output.png]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/run/src/app/harmovik}
out=${2:-docs/screenshot.png}
[ -x "$program" ] || { echo "No program at $program: build it first" >&2; exit 1; }
mkdir -p "$(dirname "$out")"

if [ -z "${HARMOVIK_SCREENSHOT_INNER:-}" ]; then
  export HARMOVIK_SCREENSHOT_INNER=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$program" "$out"
fi

# Inside the virtual server: no sound server needed, the window does not play.
export QT_QPA_PLATFORM=xcb
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

window=
for _ in $(seq 1 100); do
  window=$(xdotool search --onlyvisible --name '^Harmovik$' 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "The window did not appear" >&2; exit 1; }
sleep 1  # let it paint
xwd -silent -id "$window" | /usr/bin/convert xwd:- "png:$out"
echo "Saved $out ($(/usr/bin/identify -format '%wx%h' "$out"))"
