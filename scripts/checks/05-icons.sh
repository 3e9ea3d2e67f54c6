#!/usr/bin/env bash
# The committed icon PNGs are what scripts/render-icons.sh makes of the SVGs.
set -euo pipefail
exec "$(dirname "$0")/../render-icons.sh" --check
