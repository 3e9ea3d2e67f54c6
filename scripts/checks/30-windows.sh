#!/usr/bin/env bash
# The Windows path keeps building: cross-compiles the core and the Windows
# sound output with Debian's mingw-w64 (warnings are errors), then links a
# small program that plays the triad through the Windows output on the clip
# phrase player's thread, as the window does, so that the system calls and
# the thread library it uses are found. The program runs under wine only when
# wine is installed and HARMOVIK_WINE=1 asks for it.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${HARMOVIK_WINDOWS_BUILD:-build/windows}
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4
prefix=x86_64-w64-mingw32
# The POSIX thread model, as the toolchain file picks it.
cxx=$prefix-g++-posix

fail() { echo "windows check: $*" >&2; exit 1; }
command -v "$cxx" >/dev/null || fail "no $cxx (Debian package g++-mingw-w64-x86-64-posix)"

cmake --no-warn-unused-cli -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Werror \
      -DHARMOVIK_GUI=OFF -DHARMOVIK_TESTS=OFF -DHARMOVIK_BENCHMARKS=OFF \
      -DHARMOVIK_PACKAGING=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target harmovik_core harmovik_audio >/dev/null

smoke="$build/triad_smoke"
cat >"$smoke.cpp" <<'CPP'
// Plays a short triad through the Windows output on the clip phrase
// player's thread and waits for its "finished".
#include "audio/clip_phrase_player.h"
#include "audio/windows_output.h"
#include "core/builtin_tunings.h"
#include "core/phrases.h"
#include "core/tuning.h"

#include <future>

int main() {
    const harmovik::FreqTable table =
        harmovik::TableFromMiddleOctave(harmovik::EqualTemperamentOctave(440));
    harmovik::WindowsOutput output;
    harmovik::ClipPhrasePlayer player(output);
    std::promise<bool> finished;
    player.start(harmovik::PhraseClipImages(harmovik::TriadPhrase({60, 4}), table, 0,
                                            harmovik::Timbre::Soft),
                 [&finished](std::exception_ptr failure) { finished.set_value(!failure); });
    return finished.get_future().get() ? 0 : 1;
}
CPP
"$cxx" -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wconversion -Wshadow -Werror -Isrc \
    "$smoke.cpp" "$build/src/audio/libharmovik_audio.a" "$build/src/core/libharmovik_core.a" \
    -lwinmm -static -o "$smoke.exe" || fail "the Windows output does not link"
file -b "$smoke.exe" | grep -q "PE32+ executable" || fail "$smoke.exe is not a 64-bit Windows program"

if [ "${HARMOVIK_WINE:-0}" = 1 ] && command -v wine >/dev/null; then
  timeout 60 wine "$smoke.exe" || fail "the triad program failed under wine"
  echo "windows: core and Windows output built; the triad program ran under wine"
else
  echo "windows: core and Windows output built, triad program linked (not run: no wine)"
fi
