#!/usr/bin/env bash
# Configures (once) and builds one preset.
# Usage: scripts/build.sh [preset] [extra cmake --build arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-linux}"
shift || true
if [ ! -f "build/$preset/build.ninja" ]; then
  cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" "$@"
