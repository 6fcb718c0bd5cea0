#!/usr/bin/env bash
# Runs one of the web build's browser checks (browser_test.cjs, road.cjs, phone_test.cjs,
# offline_test.cjs, first_frame_bench.cjs), after installing their Node packages from the
# committed lock file into WORK_DIR (again only when the lock changed; one install at a time).
# With --x-screen, on a private Xvfb of that size (WebKit's MiniBrowser needs a display).
#
#   run_node_test.sh [--x-screen WxHxD] SCRIPT WORK_DIR ARGS...
set -euo pipefail
screen=
if [[ $1 == --x-screen ]]; then
    screen=$2
    shift 2
fi
script=$1 work=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
(
    flock 9
    if [[ ! -d $work/node_modules ]] || ! cmp -s "$here/package-lock.json" "$work/package-lock.json"; then
        cp "$here/package.json" "$here/package-lock.json" "$work/"
        (cd "$work" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    fi
) 9>"$work/.lock"

if [[ -n $screen ]]; then
    source "$here/../../../tests/x11/xsession.sh"
    X_SCREEN=$screen x_start --no-wm
    NODE_PATH="$work/node_modules" node "$here/$script" "$@"
    exit
fi
NODE_PATH="$work/node_modules" exec node "$here/$script" "$@"
