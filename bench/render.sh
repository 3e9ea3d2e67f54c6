#!/usr/bin/env bash
# Rendering the cadence for all 8 built-in tunings in all 12 keys (96 WAV
# files, 96 x 9.075 s = 871.2 s of sound): once from a shell loop calling the
# program, once in one process. Reports wall and CPU time; asserts nothing.
#
#   bench/render.sh            (build tree: build/bench, or HARMOVIK_BENCH_BUILD)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${HARMOVIK_BENCH_BUILD:-build/bench}
if [ "${HARMOVIK_BENCH_BUILT:-}" != 1 ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DHARMOVIK_TESTS=OFF >/dev/null
  cmake --build "$build" -j4 --target harmovik render_benchmark >/dev/null
fi
program=$PWD/$build/src/app/harmovik
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

tunings="equal-440 equal-415 just-440 just-415 pythagorean-440 pythagorean-415 well-tempered-440 well-tempered-415"
keys="F#/Gb F E D#/Eb D C#/Db C H A#/Bb A G#/Ab G"

render_all() {
  for tuning in $tunings; do
    for key in $keys; do
      "$program" --render cadence --tuning "$tuning" --key "$key" \
        --output "$out/cadence-$tuning-${key//[\/#]/_}.wav"
    done
  done
}

echo "Shell loop: 96 program runs, each writing one cadence (871.2 s of sound in all)"
# Bash's time counts the CPU time of the programs the loop runs.
TIMEFORMAT='%R %U %S'
read -r wall user sys < <({ time render_all; } 2>&1)
files=$(find "$out" -name '*.wav' | wc -l)
awk -v w="$wall" -v u="$user" -v s="$sys" -v f="$files" 'BEGIN {
  printf "  files %d, wall %.3f s, CPU %.3f s (user %.3f + sys %.3f)\n", f, w, u + s, u, s
  printf "  %.0fx faster than the sound plays (wall), %.0fx (CPU)\n", 871.2 / w, 871.2 / (u + s)
}'

echo "One process: Google Benchmark (CPU time of all 96 per iteration)"
"$PWD/$build/bench/render_benchmark" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
