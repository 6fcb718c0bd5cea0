#!/usr/bin/env bash
# Plays the web build in the system's Chromium (browser_test.cjs), after installing the test's
# Node packages from the committed lock file into WORK_DIR (again only when the lock changed).
#
#   run_browser_test.sh SITE_DIR ARTEFACT_DIR WORK_DIR [--measure N]
set -euo pipefail
site=$1 artefacts=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
if [[ ! -d $work/node_modules ]] || ! cmp -s "$here/package-lock.json" "$work/package-lock.json"; then
    cp "$here/package.json" "$here/package-lock.json" "$work/"
    (cd "$work" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
NODE_PATH="$work/node_modules" exec node "$here/browser_test.cjs" "$site" "$artefacts" "$@"
