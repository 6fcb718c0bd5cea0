#!/usr/bin/env bash
# Installs what is missing, builds Selka twice (release with g++; debug with clang++ under
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --test

for preset in release dev; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
