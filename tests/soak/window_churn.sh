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
closes=${2:-60}
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../x11/xsession.sh"

# Two points of Label2 ("Inventory") on a 1024x768 screen, low in its rectangle (clear of where
# openbox puts the bottom edge of the inventory's frame) and further apart than the double-click
# distance (32 pixels): clicked in turn, quick presses never make a double click, to which Label2
# has no reaction, so every click must open the inventory.
label_points=("545 476" "630 476")
running() { kill -0 "$X_PID" 2>/dev/null; }
# For a sanitizer build: the one exit-time leak inside libdbus is not ours (see lsan.supp).
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/lsan.supp:print_suppressions=0"

x_start
x_launch "$X_TMP/selka" "$selka"
x_wait 20 x_window_id Form1 >/dev/null || x_die "no window titled Form1 appeared"

for ((i = 1; i <= closes; i++)); do
    read -r lx ly <<<"${label_points[i % 2]}"
    xdotool mousemove "$lx" "$ly" click 1
    x_wait 3 x_window_id Inventory >/dev/null || { running || break; x_die "close $i: a click on Inventory did not open it"; }
    xdotool mousemove $((300 + i * 7)) $((350 + i * 3)) mousemove "$lx" "$ly"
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
echo "PASS: $closes closes of the inventory"
