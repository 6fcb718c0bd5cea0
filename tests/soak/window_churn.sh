#!/usr/bin/env bash
# Opens the inventory window and closes it through the window manager, again and again as fast
# as the program shows it, with the pointer moving in between; then closes the scene. The
# program must survive every close and end with status 0 when its last window goes.
#
# A window closed by the user is destroyed while X requests that name it may still be on their
# way on another connection, so each close is a chance for an X error that ends the process.
#
# Usage: window_churn.sh SELKA_BINARY [CLOSES]
set -euo pipefail

selka=$(realpath "${1:?usage: window_churn.sh SELKA_BINARY [CLOSES]}")
closes=${2:-40}
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../../ui/sdl/tests/xsession.sh"

# Label2 ("Inventory") on a 1024x768 screen, low in its rectangle, clear of where openbox puts
# the bottom edge of the inventory's frame.
label=(588 476)
running() { kill -0 "$X_PID" 2>/dev/null; }

x_start
x_launch "$X_TMP/selka" "$selka"
x_wait 20 x_window_id Form1 >/dev/null || x_die "no window titled Form1 appeared"

repeated_clicks=0
for ((i = 1; i <= closes; i++)); do
    xdotool mousemove "${label[@]}" click 1
    if ! x_wait 2 x_window_id Inventory >/dev/null; then
        running || break
        # Counted, not failed: what this test guards is the process surviving the closes.
        repeated_clicks=$((repeated_clicks + 1))
        xdotool click 1
        x_wait 3 x_window_id Inventory >/dev/null || { running || break; x_die "close $i: the inventory does not open"; }
    fi
    xdotool mousemove $((300 + i * 7)) $((350 + i * 3)) mousemove "${label[@]}"
    wmctrl -F -c Inventory
    x_wait 5 eval '! x_window_id Inventory >/dev/null' || { running || break; x_die "close $i: the inventory stays"; }
    running || break
done
if ! running; then
    status=0
    wait "$X_PID" || status=$?
    x_die "Selka ended at close $i of $closes with status $status: $(head -c 600 "$X_TMP/selka.err")"
fi

wmctrl -F -c Form1
x_wait 10 eval '! running' || x_die "Selka runs on after its last window was closed"
status=0
wait "$X_PID" || status=$?
((status == 0)) || x_die "Selka ended with status $status: $(head -c 600 "$X_TMP/selka.err")"
echo "PASS: $closes closes of the inventory; $repeated_clicks times the first click on Inventory did not open it"
