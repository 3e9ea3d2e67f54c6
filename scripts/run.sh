#!/usr/bin/env bash
# Installs what is missing, builds Harmovik and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DHARMOVIK_TESTS=OFF -DHARMOVIK_BENCHMARKS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/src/app/harmovik "$@"
