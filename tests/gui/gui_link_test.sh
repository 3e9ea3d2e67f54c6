#!/usr/bin/env bash
# The windows see sound only through the core's interfaces: the window
# library links no sound server. Reads the shared libraries a program built
# from the window library alone needs (its link line, kept whole with
# --no-as-needed), and the window sources' includes.
#   gui_link_test.sh PROBE SOURCE_DIR
set -euo pipefail
probe=$1
source_dir=$2

needed=$(readelf -d "$probe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "no shared libraries read from $probe" >&2; exit 1; }
echo "$needed" | grep -q 'libQt6Widgets' || { echo "the probe does not link Qt Widgets" >&2; exit 1; }
if echo "$needed" | grep -i -E 'pulse|winmm'; then
  echo "the window library's link line has a sound server's library (above)" >&2
  exit 1
fi
if grep -n -E '#include "audio/' "$source_dir"/src/gui/*.cpp "$source_dir"/src/gui/*.h; then
  echo "the window sources above include the sound outputs" >&2
  exit 1
fi
echo "window library: no sound server on its link line, no sound output included"
