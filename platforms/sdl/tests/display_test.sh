#!/usr/bin/env bash
# What the real Selka says when it has no display: none named, none reachable, and the X server
# going away during the ride. Each time one line on stderr and status 1.
#
# Usage: display_test.sh SELKA_BINARY
set -euo pipefail

selka=$(realpath "${1:?usage: display_test.sh SELKA_BINARY}")
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"

step() { echo "--- $*"; }

# expect_line DESCRIPTION LINE ENV...: runs Selka with the environment changed by `env ENV...`;
# it must end with status 1 and write LINE (a glob) alone on stderr.
expect_line() {
    local what=$1 line=$2 status=0 err
    shift 2
    err=$(env "$@" timeout 10 "$selka" 2>&1 >/dev/null) || status=$?
    ((status == 1)) || x_die "$what: status $status, not 1; stderr: $err"
    # shellcheck disable=SC2053
    [[ "$err" == $line && "$err" != *$'\n'* ]] || x_die "$what: stderr is not the one line: $err"
    echo "$err"
}

none=(-u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER)
step "no display named"
expect_line "no display" \
    "Selka: no display to show the windows on: neither DISPLAY nor WAYLAND_DISPLAY is set" \
    "${none[@]}"
step "an X display nobody answers on"
expect_line "X display :9999" \
    "Selka: cannot open the X display :9999: nothing answers there, or it refused the connection" \
    "${none[@]}" DISPLAY=:9999
step "a Wayland display without its runtime directory: libwayland's reason, in our line"
expect_line "Wayland without XDG_RUNTIME_DIR" \
    "Selka: cannot open the Wayland display wayland-none: XDG_RUNTIME_DIR is invalid or not set in the environment." \
    "${none[@]}" -u XDG_RUNTIME_DIR WAYLAND_DISPLAY=wayland-none
step "both named, neither reachable"
expect_line "both" \
    "Selka: cannot open the Wayland display wayland-none: nothing answers there*; the X display :9999: *" \
    "${none[@]}" DISPLAY=:9999 WAYLAND_DISPLAY=wayland-none XDG_RUNTIME_DIR=/tmp
step "the Wayland layer named by SDL_VIDEODRIVER, with X also there: no fallback to X"
expect_line "SDL_VIDEODRIVER=wayland" \
    "Selka: cannot open a display with SDL_VIDEODRIVER=wayland: nothing answers there, or it refused the connection" \
    "${none[@]}" SDL_VIDEODRIVER=wayland DISPLAY=:9999 WAYLAND_DISPLAY=wayland-none XDG_RUNTIME_DIR=/tmp
step "a driver the user chose that shows nothing"
expect_line "offscreen" "Selka: no display to show the windows on: SDL's offscreen driver has none" \
    "${none[@]}" SDL_VIDEODRIVER=offscreen

step "the X server killed during the ride: the one line and status 1 at once"
x_start
x_launch "$X_TMP/selka" "$selka"
x_wait 5 x_window_id Form1 >/dev/null || x_die "no window titled Form1 appeared"
sleep 0.3
# The board at 560,232 46x30; Inventory at 536,456 105x25; the board in the inventory at 8,16
# 86x54 of its client area.
xdotool mousemove 583 247 click --repeat 2 --delay 80 1
sleep 0.6
xdotool mousemove 588 468 click 1
x_wait 5 x_window_id Inventory >/dev/null || x_die "the inventory did not open"
read -r ix iy _ < <(x_geometry "$(x_window_id Inventory)")
sleep 0.6
xdotool mousemove $((ix + 51)) $((iy + 43)) click 1
sleep 1 # the character is on the water
kill -0 "$X_PID" || x_die "Selka ended before the X server went away"
start_ns=$(date +%s%N)
{ kill -KILL "${X_PIDS[0]}" && wait "${X_PIDS[0]}"; } 2>/dev/null || true # Xvfb
x_forget "${X_PIDS[0]}"
for _ in $(seq 200); do kill -0 "$X_PID" 2>/dev/null || break; sleep 0.002; done
ms=$((($(date +%s%N) - start_ns) / 1000000))
status=0
wait "$X_PID" || status=$?
x_forget "$X_PID"
err=$(cat "$X_TMP/selka.err")
echo "ended $ms ms after the X server went away, status $status: $err"
((status == 1)) || x_die "status $status, not 1"
[[ "$err" == "Selka: lost the connection to the display" ]] || x_die "stderr is not the one line"
((ms < 100)) || x_die "it took $ms ms"

echo "PASS"
