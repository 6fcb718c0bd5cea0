#!/usr/bin/env bash
# Plays the road of the web build in one engine (road.cjs): chromium, firefox or webkit, after
# installing the test's Node packages from the committed lock file into WORK_DIR (again only when
# the lock changed; one install at a time). WebKit's MiniBrowser runs on a private Xvfb.
#
#   run_road.sh ENGINE SITE_DIR ARTEFACT_DIR WORK_DIR
set -euo pipefail
engine=$1 site=$2 artefacts=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)

mkdir -p "$work"
(
    flock 9
    if [[ ! -d $work/node_modules ]] || ! cmp -s "$here/package-lock.json" "$work/package-lock.json"; then
        cp "$here/package.json" "$here/package-lock.json" "$work/"
        (cd "$work" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    fi
) 9>"$work/.lock"

if [[ $engine == webkit ]]; then
    # Room for a 1024x768 viewport at GDK_SCALE=2, with the window's own bars.
    source "$here/../../../tests/x11/xsession.sh"
    X_SCREEN=2400x1800x24 x_start --no-wm
    NODE_PATH="$work/node_modules" node "$here/road.cjs" "$engine" "$site" "$artefacts"
    exit
fi
NODE_PATH="$work/node_modules" exec node "$here/road.cjs" "$engine" "$site" "$artefacts"
