#!/usr/bin/env bash
# Installs a build tree into a scratch prefix, as a user would with `cmake --install`, and checks
# the installed desktop files: the validators pass, and the desktop entry, the AppStream
# metadata, the icons, the manual page and the executable (in bin/) agree with each other.
#
# Usage: check_install.sh BUILD_DIR SCRATCH_DIR VERSION
set -euo pipefail

build=${1:?usage: check_install.sh BUILD_DIR SCRATCH_DIR VERSION}
scratch=${2:?}
version=${3:?}
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    die "cmake --install failed: $(cat "$scratch/install.log")"

check_desktop_files "$prefix" "$version" bin
echo "PASS"
