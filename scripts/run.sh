#!/usr/bin/env bash
# Installs what building and running need, builds Harmovik in build/run and
# starts it; arguments are passed on to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DHARMOVIK_TESTS=OFF -DHARMOVIK_BENCHMARKS=OFF -DHARMOVIK_PACKAGING=OFF >/dev/null
cmake --build build/run -j"$(nproc)"
exec build/run/src/app/harmovik "$@"
