#!/usr/bin/env bash
# Builds the benchmarks with optimisation and prints their figures: clip
# rendering speed, the rhythm of the phrases and the time from the triad's
# start to its first sample at a private sound server, the held chord's
# retune, processor time and underruns against a bare client, the listening
# window's key press to new pitch against the same client, the intervals
# window's time from a box commit to its table and wheel, the tuner's
# measurement (cost, response, accuracy) and the whole tuner's processor
# time while it listens, and start-up time and memory against a minimal Qt
# program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DHARMOVIK_TESTS=OFF >/dev/null
cmake --build build/bench -j"$(nproc)"

echo "== Clip rendering =="
build/bench/bench/clip_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
echo "== Rhythm =="
build/bench/bench/rhythm_measure --runs 3
echo "== Latency =="
build/bench/bench/latency_measure --runs 20
echo "== Held chord against a bare one-sine client =="
build/bench/bench/held_chord_measure --runs 20 --seconds 60
echo "== Listening window: key press to new pitch against the bare client =="
build/bench/bench/listening_measure --runs 20
echo "== Rendering the cadence in every tuning and key to WAV files =="
HARMOVIK_BENCH_BUILT=1 HARMOVIK_BENCH_BUILD=build/bench bench/render.sh
echo "== Intervals window: box commit to table and wheel =="
build/bench/bench/intervals_window_measure --runs 500
echo "== Tuner: measurement cost, response and accuracy =="
build/bench/bench/tuner_measure
echo "== Tuner window: the program's processor time while it listens =="
HARMOVIK_BENCH_BUILT=1 HARMOVIK_BENCH_BUILD=build/bench bench/tuner_window_cpu.sh
echo "== Start-up =="
HARMOVIK_BENCH_BUILD=build/bench bench/startup.sh
