#!/usr/bin/env bash
# What the real Selka says when the Wayland compositor refuses it: a request refused with a
# protocol error while it runs, and a compositor without xdg-shell. Each is one line on stderr and
# status 1. The compositor is a stand-in that accepts every other request and draws nothing.
#
# Usage: faults_test.sh SELKA_BINARY REFUSING_COMPOSITOR
set -euo pipefail

selka=$(realpath "${1:?usage: faults_test.sh SELKA_BINARY REFUSING_COMPOSITOR}")
compositor=$(realpath "${2:?usage: faults_test.sh SELKA_BINARY REFUSING_COMPOSITOR}")
runtime=$(mktemp -d /tmp/selka-faults.XXXXXX)
chmod 700 "$runtime"
server=""
cleanup() {
    [[ -n "$server" ]] && kill "$server" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

# expect MODE LINE: Selka against the stand-in in MODE ends with status 1 and LINE alone on stderr.
expect() {
    local mode=$1 line=$2 status=0 err
    rm -f "$runtime/refusing" "$runtime/refusing.lock"
    XDG_RUNTIME_DIR=$runtime "$compositor" refusing "$mode" &
    server=$!
    for _ in $(seq 250); do [[ -S "$runtime/refusing" ]] && break; sleep 0.02; done
    [[ -S "$runtime/refusing" ]] || { echo "FAIL: the stand-in compositor did not start" >&2; exit 1; }
    err=$(env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=refusing \
        timeout 20 "$selka" 2>&1 >/dev/null) || status=$?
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
echo "PASS"
