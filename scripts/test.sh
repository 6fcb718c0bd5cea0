#!/usr/bin/env bash
# Installs what is missing, builds Selka twice (release with g++; debug with clang++ under
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test in both builds; then builds
# the web page with Emscripten and plays it in headless Chromium; then builds the Windows program
# with mingw-w64 and runs its tests, and its installer, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --test --web --windows

for preset in release dev web windows; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    ctest --preset "$preset"
done
