#!/usr/bin/env bash
# Plays Selka to its end under valgrind's memcheck on a private Xvfb display with openbox: hover
# and click the board, pick it up, open the inventory, ride, dismiss the message window. Passes when
# the program ends with status 0, memcheck reports no error and no block is definitely lost.
#
# Usage: valgrind_playthrough.sh SELKA_BINARY SUPPRESSIONS [LOG_DIR]
#   LOG_DIR keeps memcheck's log (default: a scratch directory, removed at the end).
set -euo pipefail

selka=$(realpath "${1:?usage: valgrind_playthrough.sh SELKA_BINARY SUPPRESSIONS [LOG_DIR]}")
suppressions=$(realpath "${2:?usage: valgrind_playthrough.sh SELKA_BINARY SUPPRESSIONS [LOG_DIR]}")
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../x11/xsession.sh"

# Screen points (x y) on a 1024x768 screen at 96 dpi: the centres of Image4 and Label2, and of
# Image1 in the inventory's client area.
board=(583 247)
inventory=(588 468)
item=(51 43)
# memcheck runs the program some 20 to 50 times slower; these bound each step generously.
start_timeout_s=90
step_timeout_s=30

step() { echo "--- $*"; }
running() { kill -0 "$X_PID" 2>/dev/null; }

x_start
log_dir=$(realpath -m "${3:-$X_TMP/memcheck}")
mkdir -p "$log_dir"
rm -f "$log_dir"/memcheck.*.log
echo "display $DISPLAY, memcheck log in $log_dir"
started=$(date +%s)

x_launch "$X_TMP/selka" valgrind --tool=memcheck --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite --show-leak-kinds=definite \
    --suppressions="$suppressions" --log-file="$log_dir/memcheck.%p.log" "$selka"

step "start"
x_wait "$start_timeout_s" x_window_id Form1 >/dev/null || x_die "no window titled Form1 appeared"

step "hover, click and double-click the board"
xdotool mousemove "${board[@]}"
sleep 1
xdotool click 1
sleep 2
xdotool click --repeat 2 --delay 80 1
sleep 2

step "open the inventory and click the board in it"
xdotool mousemove "${inventory[@]}" click 1
x_wait "$step_timeout_s" x_window_id Inventory >/dev/null || x_die "the inventory did not open"
inv=$(x_window_id Inventory)
# The window maps before the program has drawn the item; a click on an empty inventory starts
# nothing, so wait until the item is drawn (a thousand pixels of its rectangle not the back
# colour).
read -r ix iy _ _ < <(x_geometry "$inv")
x_wait "$step_timeout_s" eval '(($(x_shot "$X_TMP/inv.png";
    x_count "$X_TMP/inv.png" $((ix + 8)) $((iy + 16)) 86 54 "#C0C0C0") < 86 * 54 - 1000))' ||
    { x_shot "$log_dir/inventory.png"; x_die "the board did not show in the inventory"; }
xdotool mousemove $((ix + item[0])) $((iy + item[1])) click 1

step "the ride and the message window"
x_wait "$step_timeout_s" x_window_id Selka >/dev/null || x_die "no message window titled Selka"
running || x_die "Selka ended before the message window was dismissed"
# It has the focus: Return goes to it.
x_wait "$step_timeout_s" eval '(($(x_focus) == $(x_window_id Selka)))' ||
    x_die "the message window has not the focus"
xdotool key Return

step "the end"
x_wait "$step_timeout_s" eval '! running' || x_die "Selka did not end after the message window was dismissed"
status=0
wait "$X_PID" || status=$?
log=$(ls "$log_dir"/memcheck.*.log | head -n1)
echo "played in $(($(date +%s) - started)) s; memcheck: $(grep -h 'ERROR SUMMARY' "$log" | sed 's/^==[0-9]*== //')"
grep -h -E '(definitely|indirectly|possibly) lost:|still reachable:|suppressed: [0-9,]+ bytes' "$log" |
    sed 's/^==[0-9]*== */    /'
((status == 0)) || { cat "$log" >&2; x_die "Selka under memcheck ended with status $status"; }
grep -q 'ERROR SUMMARY: 0 errors' "$log" || { cat "$log" >&2; x_die "memcheck found errors"; }
if grep -q 'definitely lost:' "$log"; then
    grep -q 'definitely lost: 0 bytes in 0 blocks' "$log" ||
        { cat "$log" >&2; x_die "memory definitely lost"; }
fi
echo "PASS"
