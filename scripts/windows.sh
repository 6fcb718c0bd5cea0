#!/usr/bin/env bash
# Installs what is missing, builds the Windows program with mingw-w64 (the windows preset), says
# where its zip and its installer are, and plays it under Wine on this desktop.
# Usage: scripts/windows.sh [--no-play]
# Wine runs in the build's own prefix (build/windows/wine-prefix), never in ~/.wine.
set -euo pipefail
cd "$(dirname "$0")/.."
play=true
case "${1:-}" in
"") ;;
--no-play) play=false ;;
*) echo "usage: $0 [--no-play]" >&2; exit 2 ;;
esac
./scripts/setup.sh --windows
cmake --preset windows >/dev/null
cmake --build --preset windows

build=$PWD/build/windows
echo "windows: the portable zip: $(ls "$build"/Selka-*-windows-x64.zip)"
echo "windows: the installer:    $(ls "$build"/Selka-*-windows-x64.msi)"
echo "windows: the program:      $build/bin/Selka.exe"
$play || exit 0
if [[ -z "${DISPLAY:-}" ]]; then
    echo "windows: no DISPLAY to play on; the files above are built" >&2
    exit 1
fi
# Wine's desktop stays on the display of the session that made it: a fresh session for this one.
"$build/wine-run" --end-session
exec "$build/wine-run" "$build/bin/Selka.exe"
