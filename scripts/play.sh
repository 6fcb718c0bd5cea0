#!/usr/bin/env bash
# Installs what is missing, builds Selka and starts the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset play >/dev/null
cmake --build --preset play
exec ./build/play/bin/Selka
