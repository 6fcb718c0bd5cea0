#!/usr/bin/env bash
# The real Selka against a stand-in compositor, in the cases a real desktop cannot make on demand:
# a request refused with a protocol error while it runs, and a compositor without xdg-shell (each
# one line on stderr and status 1); both buffers held while a configure changes the size; a
# maximized size too large for shared memory (one line, status 1, and no memory filled); and the
# road played by the stand-in's pointer, with the message window maximized and made full screen,
# once with frame callbacks (the drawing paced by them, nothing while idle) and once with none at
# all; and a wl_output of version 2, which gets no request of version 3. The protocol traces
# (WAYLAND_DEBUG=1) go to ARTEFACT_DIR/wayland-faults-MODE.trace.
#
# Usage: faults_test.sh SELKA_BINARY REFUSING_COMPOSITOR [ARTEFACT_DIR]
set -euo pipefail

usage="usage: faults_test.sh SELKA_BINARY REFUSING_COMPOSITOR [ARTEFACT_DIR]"
selka=$(realpath "${1:?$usage}")
compositor=$(realpath "${2:?$usage}")
artefacts=$(realpath -m "${3:-$PWD/artefacts}")
here=$(dirname "${BASH_SOURCE[0]}")
mkdir -p "$artefacts"
rm -f "$artefacts"/wayland-faults-*.trace
runtime=$(mktemp -d /tmp/selka-faults.XXXXXX)
chmod 700 "$runtime"
server=""
cleanup() {
    [[ -n "$server" ]] && kill "$server" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# run MODE: Selka against the stand-in in MODE, traced. Sets STATUS, ERR (what Selka wrote
# besides the trace), SAW (what the stand-in saw) and RSS (Selka's peak memory in KB).
run() {
    local mode=$1 trace="$artefacts/wayland-faults-$1.trace"
    rm -f "$runtime/refusing" "$runtime/refusing.lock"
    XDG_RUNTIME_DIR=$runtime "$compositor" refusing "$mode" >"$runtime/saw" &
    server=$!
    for _ in $(seq 250); do [[ -S "$runtime/refusing" ]] && break; sleep 0.02; done
    [[ -S "$runtime/refusing" ]] || fail "the stand-in compositor did not start"
    STATUS=0
    env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=refusing \
        WAYLAND_DEBUG=1 /usr/bin/time -f %M -o "$runtime/rss" timeout 30 "$selka" \
        >/dev/null 2>"$trace" || STATUS=$?
    wait "$server" 2>/dev/null || true
    server=""
    ERR=$(grep -v '^\[' "$trace" || true)
    SAW=$(cat "$runtime/saw")
    RSS=$(tail -n1 "$runtime/rss")
    echo "--- $mode: status $STATUS, ${RSS} KB at most${ERR:+; stderr: $ERR}"
    [[ -n "$SAW" ]] && sed 's/^/    /' <<<"$SAW"
    return 0
}
# saw LINE: the stand-in said LINE.
saw() { grep -qxF "$1" <<<"$SAW" || fail "$MODE: the stand-in did not see: $1"; }
# expect_line LINE: status 1 and LINE alone on stderr (a pattern).
expect_line() {
    ((STATUS == 1)) || fail "$MODE: status $STATUS, not 1"
    # shellcheck disable=SC2053
    [[ "$ERR" == $1 ]] || fail "$MODE: not the one line expected: $1"
}
# expect_end: status 0 and nothing on stderr.
expect_end() {
    ((STATUS == 0)) || fail "$MODE: status $STATUS, not 0"
    [[ -z "$ERR" ]] || fail "$MODE: Selka wrote on stderr"
}

MODE=second-window run second-window
expect_line "Selka: the Wayland display refusing closed the connection: xdg_wm_base@*: error 0: refused on purpose"
MODE=no-shell run no-shell
expect_line "Selka: cannot open the Wayland display refusing: the compositor offers no xdg-shell windows in shared memory"

# An older compositor's wl_output, of version 2: Selka lets go of it without `release`, a request
# of version 3.
MODE=output-v2 run output-v2
expect_end
trace="$artefacts/wayland-faults-output-v2.trace"
old_outputs=$(sed -n 's/.*-> wl_registry@[0-9]*\.bind([0-9]*, "wl_output", [12], new id .*@\([0-9]*\))$/\1/p' "$trace")
[[ -n "$old_outputs" ]] || fail "output-v2: no wl_output bound at version 1 or 2"
for id in $old_outputs; do
    ! grep -q -- "-> wl_output@$id\.release()" "$trace" ||
        fail "output-v2: wl_output@$id, of version 2, released (a request of version 3)"
done

# Both buffers held, and a configure (with a release) while Selka waits for one: it draws at the
# new size into buffers of that size.
MODE=held run held
expect_end
saw "drawn at 4096 x 3072"

# 20000 x 20000 pixels cannot be shared: said before any memory is filled (a first buffer would
# be 1.6 GB).
MODE=huge run huge
expect_line "Selka: cannot show the window \"Form1\" on the Wayland display refusing: its size of 20000 x 20000 pixels is more than shared memory can hold"
saw "buffers committed to windows: 0"
((RSS < 300000)) || fail "huge: Selka took $RSS KB"

# The road: hovering paced by frame callbacks, no wake-up while idle, every step of the ride
# drawn, and the message window maximized, then full screen, and back at its own size each time
# without a protocol error.
MODE=road run road
expect_end
saw "idle for 1 s: 0 wake-ups, 0 requests"
saw "message window maximized: drawn at 1024 x 736"
saw "message window back at its own size"
grep -q '^message window out of full screen at ' <<<"$SAW" ||
    fail "road: the message window did not leave full screen"
# The ride crosses the scene in 22 steps of 100 ms, each one drawn.
ride=$(sed -n 's/^during the ride: \([0-9]*\) commits of the scene$/\1/p' <<<"$SAW")
((ride >= 22)) || fail "road: $ride commits of the scene during the ride, not one for each step"
awk -f "$here/paced.awk" "$artefacts/wayland-faults-road.trace" || fail "road: drawing not paced by frame callbacks"

# No frame callback ever: the play, its message window and the end go on all the same.
MODE=hidden run hidden
expect_end
saw "message window back at its own size"
echo "PASS"
