#!/usr/bin/env bash
# What the real Selka says when the Wayland compositor refuses it: a request refused with a
# protocol error while it runs, and a compositor without xdg-shell. Each is one line on stderr and
# status 1. The compositor is a stand-in that accepts every other request and draws nothing. And
# what Selka asks of an older compositor: a wl_output of version 2 gets no request of version 3.
# Each run's protocol trace (WAYLAND_DEBUG=client) goes to ARTEFACT_DIR/wayland-faults-MODE.trace.
#
# Usage: faults_test.sh SELKA_BINARY REFUSING_COMPOSITOR [ARTEFACT_DIR]
set -euo pipefail

selka=$(realpath "${1:?usage: faults_test.sh SELKA_BINARY REFUSING_COMPOSITOR}")
compositor=$(realpath "${2:?usage: faults_test.sh SELKA_BINARY REFUSING_COMPOSITOR}")
runtime=$(mktemp -d /tmp/selka-faults.XXXXXX)
chmod 700 "$runtime"
artefacts=$(realpath -m "${3:-$runtime}")
mkdir -p "$artefacts"
server=""
cleanup() {
    [[ -n "$server" ]] && kill "$server" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

# expect MODE LINE: Selka against the stand-in in MODE ends with status 1 and LINE alone on stderr.
expect() {
    local mode=$1 line=$2 status=0 err
    trace="$artefacts/wayland-faults-$mode.trace"
    rm -f "$runtime/refusing" "$runtime/refusing.lock"
    XDG_RUNTIME_DIR=$runtime "$compositor" refusing "$mode" &
    server=$!
    for _ in $(seq 250); do [[ -S "$runtime/refusing" ]] && break; sleep 0.02; done
    [[ -S "$runtime/refusing" ]] || { echo "FAIL: the stand-in compositor did not start" >&2; exit 1; }
    env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=refusing \
        WAYLAND_DEBUG=client timeout 20 "$selka" 2>"$trace" >/dev/null || status=$?
    err=$(grep -v '^\[' "$trace" || true)
    wait "$server" 2>/dev/null || true
    server=""
    echo "--- $mode: $err"
    ((status == 1)) || { echo "FAIL: $mode: status $status, not 1" >&2; exit 1; }
    # shellcheck disable=SC2053
    [[ "$err" == $line ]] || { echo "FAIL: $mode: not the one line expected: $line" >&2; exit 1; }
}

expect second-window \
    "Selka: the Wayland display refusing closed the connection: xdg_wm_base@*: error 0: refused on purpose"
expect no-shell \
    "Selka: cannot open the Wayland display refusing: the compositor offers no xdg-shell windows in shared memory"
# The stand-in sends no configure, so the scene is given up after 5 s and the program ends, letting
# go of its objects: a wl_output bound below version 3 is not released (a request of version 3).
expect output-v2 \
    "Selka: cannot show the window \"Form1\" on the Wayland display refusing: the compositor does not answer"
old_outputs=$(sed -n 's/.*-> wl_registry@[0-9]*\.bind([0-9]*, "wl_output", [12], new id .*@\([0-9]*\))$/\1/p' "$trace")
[[ -n "$old_outputs" ]] || { echo "FAIL: output-v2: no wl_output bound at version 1 or 2" >&2; exit 1; }
for id in $old_outputs; do
    if grep -q -- "-> wl_output@$id\.release()" "$trace"; then
        echo "FAIL: output-v2: wl_output@$id, of version 2, released (a request of version 3)" >&2
        exit 1
    fi
done
echo "PASS"
