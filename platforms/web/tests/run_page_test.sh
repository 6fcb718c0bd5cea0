#!/usr/bin/env bash
# Runs one of the page checks that share page_harness.cjs (phone_test.cjs, offline_test.cjs,
# first_frame_bench.cjs) in the system's Chromium, after installing the Node packages from the
# committed lock file into WORK_DIR (again only when the lock changed).
#
#   run_page_test.sh SCRIPT WORK_DIR ARGS...
set -euo pipefail
script=$1 work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
if [[ ! -d $work/node_modules ]] || ! cmp -s "$here/package-lock.json" "$work/package-lock.json"; then
    cp "$here/package.json" "$here/package-lock.json" "$work/"
    (cd "$work" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
fi
NODE_PATH="$work/node_modules" exec node "$here/$script" "$@"
