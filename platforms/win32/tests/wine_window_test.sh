#!/usr/bin/env bash
# Plays the real Selka.exe under Wine on a private Xvfb display with openbox, as a person would
# with the mouse, and checks what comes on screen. Screenshots of the main moments go to
# ARTEFACT_DIR.
#
# Usage: wine_window_test.sh WINE_RUN SELKA_EXE [ARTEFACT_DIR]
#   WINE_RUN: the build's wine-run, which runs a program in the build's own prefix.
set -euo pipefail

wine_run=$(realpath "${1:?usage: wine_window_test.sh WINE_RUN SELKA_EXE [ARTEFACT_DIR]}")
selka=$(realpath "${2:?usage: wine_window_test.sh WINE_RUN SELKA_EXE [ARTEFACT_DIR]}")
artefacts=$(realpath -m "${3:-$PWD/artefacts}")
mkdir -p "$artefacts"
rm -f "$artefacts"/wine-[0-9][0-9]-*.png
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine_desktop.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/scene_play.sh"
# Wine's own button face (Control Panel\Colors\ButtonFace "245 245 245" in a new prefix).
back_color="#F5F5F5"
poll_shot() { x_shot "$X_TMP/poll.png"; }
keep() { cp "$X_TMP/poll.png" "$artefacts/wine-$1.png"; }

# The wineserver of the build's prefix: the process whose working directory is the prefix's
# server directory.
wineserver_pid() {
    local prefix dir pid
    prefix=$(wine_prefix "$wine_run")
    dir=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
    for pid in $(pgrep -x 'wineserver(64)?'); do
        [[ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" == */"$dir" ]] && { echo "$pid"; return 0; }
    done
    return 1
}

# Waits for the window titled $1; prints its id and client geometry "id x y w h".
wait_for() {
    local id
    x_wait 8 x_window_id "$1" >/dev/null || fail "no window titled $1 ($2): $(wmctrl -l)"
    id=$(x_window_id "$1")
    echo "$id $(x_geometry "$id")"
}

# How many pixels of the inventory's item rectangle are not the back colour.
item_pixels() {
    local n
    n=$(x_count "$1" $(($2 + item[0])) $(($3 + item[1])) "${item[2]}" "${item[3]}" "$back_color")
    echo $((item[2] * item[3] - n))
}

# How many opaque pixels of the 32 x 32 image of the window's _NET_WM_ICON differ from the
# second image of the program's .ico (32 x 32 in 16 colours); fails when it has no such image.
icon_ico=$(dirname "${BASH_SOURCE[0]}")/../../../assets/artwork/icons/selka.ico
icon_mismatches() {
    xprop -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | sed 's/^[^=]*= *//' | tr -d ',' |
        awk '{ for (i = 1; i <= NF;) { w = $i; h = $(i + 1); i += 2
                 for (p = 0; p < w * h; p++) { if (w == 32 && h == 32) printf "%d %d %06X\n", p % w, int(p / w), $i % 16777216; i++ } } }' \
        >"$X_TMP/icon-window.txt"
    [[ -s "$X_TMP/icon-window.txt" ]] || return 1
    convert "$icon_ico[1]" -depth 8 txt:- |
        awk -F'[ ,:()]+' '/^[0-9]/ && $6 == 255 { printf "%d %d %02X%02X%02X\n", $1, $2, $3, $4, $5 }' >"$X_TMP/icon-file.txt"
    [[ -s "$X_TMP/icon-file.txt" ]] || return 1
    awk 'NR == FNR { want[$1 " " $2] = $3; next } ($1 " " $2) in want && want[$1 " " $2] != $3 { n++ }
         END { print n + 0 }' "$X_TMP/icon-file.txt" "$X_TMP/icon-window.txt"
}

# Starts Selka; waits until its scene covers the screen and is painted; sets scene (its id).
start_selka() {
    x_launch "$X_TMP/selka-$1" "$wine_run" "$selka"
    selka_log="$X_TMP/selka-$1"
    x_wait 10 x_window_id Form1 >/dev/null || fail "no window titled Form1 appeared"
    scene=$(x_window_id Form1)
    x_wait 3 eval '[[ "$(x_geometry "$scene")" == "0 0 1024 768" ]]' ||
        fail "the scene does not cover the screen: $(x_geometry "$scene")"
    # The back colour right of the picture shows that the scene has been painted.
    x_wait 3 eval '(($(poll_shot; x_count "$X_TMP/poll.png" 640 0 384 768 "$back_color") == 384 * 768))' ||
        fail "the back colour does not fill the screen right of the picture"
    cp "$X_TMP/poll.png" "$X_TMP/start.png"
    selka_pid=$(wine_process "$wine_run" "$selka") || fail "no Selka.exe process in the build's prefix"
}

expect_exit_0() { x_ended 0 "$X_TMP/selka-$1" || x_die "$X_END_WHY ($1)"; }

# CPU ticks (1/100 s) that the process uses over the next N seconds.
cpu_over() {
    local before
    before=$(x_proc_ticks "$1")
    sleep "$2"
    echo $(($(x_proc_ticks "$1") - before))
}

# Idle: Selka uses no CPU over 10 s, counted from 1 s after what came before it. The
# wineserver's is reported beside it.
check_idle() {
    local server selka_ticks server_ticks before_server
    server=$(wineserver_pid) || fail "no wineserver for the build's prefix"
    sleep 1
    before_server=$(x_proc_ticks "$server")
    selka_ticks=$(cpu_over "$selka_pid" 10)
    server_ticks=$(($(x_proc_ticks "$server") - before_server))
    echo "idle over 10 s ($1): Selka $selka_ticks ticks, wineserver $server_ticks ticks"
    ((selka_ticks <= 1)) || fail "Selka used $selka_ticks ticks of CPU over 10 s idle ($1)"
}

# Plays from the start to the open inventory with the board in it; sets inv ix iy iw ih.
open_inventory() {
    read -r bx by < <(centre board)
    click_at "$bx" "$by" 2
    x_wait 3 eval '(($(poll_shot; x_differ "$X_TMP/start.png" "$X_TMP/poll.png" "${board[@]}") > 300))' ||
        fail "the board is still in the scene"
    read -r lx ly < <(centre inventory)
    click_at "$lx" "$ly"
    read -r inv ix iy iw ih < <(wait_for Inventory "$1")
    x_wait 3 eval '(($(poll_shot; item_pixels "$X_TMP/poll.png" "$ix" "$iy") > 1000))' ||
        fail "the board is not in the inventory ($1)"
}

wine_start_services "$wine_run"
x_start
echo "display $DISPLAY, artefacts in $artefacts"

step "start: one borderless window covering the screen, no task bar entry"
start_selka play
cp "$X_TMP/start.png" "$artefacts/wine-01-start.png"
(($(x_window_count) == 1)) || fail "more than one window at start: $(wmctrl -l)"
xprop -id "$scene" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the scene has a task bar entry: $(xprop -id "$scene" _NET_WM_STATE)"
[[ "$(x_frame "$scene")" == "0 0 1024 768" ]] || fail "the scene has a frame: $(x_frame "$scene")"
(($(x_count "$X_TMP/start.png" 0 480 1024 288 "$back_color") == 1024 * 288)) ||
    fail "the back colour does not fill the screen below the picture"
(($(x_count "$X_TMP/start.png" 0 0 640 480 "$back_color") < 1000)) || fail "no picture drawn"
(($(white_in "$X_TMP/start.png" remark) == 0)) || fail "the remark label is not empty at start"
(($(white_in "$X_TMP/start.png" hover) == 0)) || fail "the hover label is not empty at start"
[[ "$(cat "/proc/$selka_pid/comm")" == Selka.exe ]] ||
    fail "the process measured is not Selka.exe: $(cat "/proc/$selka_pid/comm")"

step "hover the board: the hover label names it"
read -r bx by < <(centre board)
xdotool mousemove "$bx" "$by"
x_wait 3 eval '(($(poll_shot; white_in "$X_TMP/poll.png" hover) > 0))' || fail "no hover name"
keep 02-hover

step "click the board: a remark above the character, cleared 2 s later"
click_at "$bx" "$by"
remark_at=$(date +%s%N)
x_wait 3 eval '(($(poll_shot; white_in "$X_TMP/poll.png" remark) > 0))' || fail "no remark"
keep 03-remark
x_wait 4 eval '(($(poll_shot; white_in "$X_TMP/poll.png" remark) == 0))' || fail "the remark stayed"
cleared_after=$((($(date +%s%N) - remark_at) / 1000000))
echo "remark cleared after $cleared_after ms"
((cleared_after >= 1900 && cleared_after <= 3000)) ||
    fail "the remark was cleared after $cleared_after ms, not about 2000"

step "double-click the board, then Inventory: the inventory window with the icon and the board"
open_inventory "first opening"
keep 04-inventory
[[ "$iw $ih" == "424 84" ]] || fail "the inventory's client area is ${iw}x$ih, not 424x84"
(($(x_window_count) == 2)) || fail "expected two windows: $(wmctrl -l)"
xprop -id "$inv" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR &&
    fail "the inventory has no task bar entry"
# The icon the window manager shows is the program's own: the 32 x 32 image in 16 colours of
# its .ico, pixel for pixel where the image's mask is opaque.
n=$(icon_mismatches "$inv") || fail "the inventory has no 32 x 32 icon"
((n == 0)) || fail "$n pixels of the inventory's icon differ from the program's icon"
read -r fx fy fw fh < <(x_frame "$inv")
((fx >= 0 && fy >= 0 && fx + fw <= 1024 && fy + fh <= 768)) ||
    fail "the inventory's frame $fx $fy $fw $fh is not inside the screen"
# Off the rows the ride crosses (the character and the board under its feet, rows 264 to 330):
# below them, as there is room.
((fy >= 330)) || fail "the inventory covers the ride's rows: frame at $fy"
(($(x_top_window) == inv)) || fail "the inventory is not on top: $(x_top_window)"
check_idle "scene and inventory"

step "click the board in the inventory: the ride, then the message window on top"
click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
ride_start=$(date +%s%N)
sleep 1.2
poll_shot
keep 05-ride
(($(x_differ "$X_TMP/start.png" "$X_TMP/poll.png" 560 200 80 200) > 500)) ||
    fail "nothing moved on the right bank during the ride"
sleep 3
read -r box mx my mw mh < <(wait_for Selka "the message window")
box_after=$((($(date +%s%N) - ride_start) / 1000000))
echo "message window after $box_after ms"
((box_after >= 4900 && box_after <= 6500)) || fail "the message window came after $box_after ms, not about 5100"
check_box_on_top() {
    (($(x_top_window) == box)) || fail "the message window is not on top ($1): $(x_top_window)"
    x_wait 2 eval '(($(x_focus) == box))' || fail "the message window has not the focus ($1): $(x_focus), not $box"
}
check_box_on_top "opened"
x_wait 2 eval '(($(poll_shot; x_count "$X_TMP/poll.png" "$mx" "$my" "$mw" "$mh" "$back_color") > mw * mh * 3 / 4))' ||
    fail "the message window is not painted"
(($(x_count "$X_TMP/poll.png" "$mx" "$my" "$mw" "$mh" black) > 100)) || fail "the message window holds no text"
keep 06-message
cp "$X_TMP/poll.png" "$X_TMP/box.png"
xprop -id "$box" WM_TRANSIENT_FOR | grep -q "window id" || fail "the message window is owned by none"
# Centred on the scene.
read -r bfx bfy bfw bfh < <(x_frame "$box")
((bfx + bfw / 2 >= 510 && bfx + bfw / 2 <= 514)) || fail "the message window is not centred across: $bfx $bfw"
[[ "$(wmctrl -l | awk '{ $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' | sort | tr '\n' ,)" == "Form1,Inventory,Selka," ]] ||
    fail "windows other than ours: $(wmctrl -l)"

step "while it is up: clicks on the inventory and the scene change nothing, close requests are refused"
click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
sleep 0.3
check_box_on_top "after a click on the inventory"
read -r lx ly < <(centre inventory)
click_at 100 100
click_at "$lx" "$ly"
sleep 0.3
check_box_on_top "after clicks on the scene"
wmctrl -c Inventory
wmctrl -c Form1
sleep 0.5
poll_shot
# No window reacts. The window manager raises a window that is clicked, disabled or not: the
# scene clicked may cover the inventory, beneath the message window.
n=$(x_differ_outside "$X_TMP/box.png" "$X_TMP/poll.png" $(x_frame "$inv"))
((n == 0)) || fail "$n pixels of the screen changed after clicks and close requests while the box was up"
[[ "$(wmctrl -l | awk '{ $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' | sort | tr '\n' ,)" == "Form1,Inventory,Selka," ]] ||
    fail "a window closed while the message window was up: $(wmctrl -l)"
keep 07-message-after-clicks
check_idle "message window up"

step "Return dismisses it: the program ends with status 0, no window left"
xdotool key Return
expect_exit_0 play
x_wait 2 eval '(($(x_window_count) == 0))' || fail "windows left after the end: $(wmctrl -l)"

step "inventory, then a click on the scene, then one on Inventory: the inventory comes back on top"
start_selka raise
open_inventory "raise"
click_at 300 100
x_wait 3 eval '(($(x_top_window) == scene))' || fail "the scene did not come in front of the inventory"
poll_shot
keep 08-scene-in-front
click_at "$lx" "$ly"
x_wait 3 eval '(($(x_top_window) == inv))' || fail "the inventory did not come back on top"
x_wait 3 eval '(($(poll_shot; item_pixels "$X_TMP/poll.png" "$ix" "$iy") > 1000))' ||
    fail "the inventory is not visible over the scene"
keep 09-inventory-back
(($(x_focus) == inv)) || fail "the inventory has not the focus: $(x_focus)"

step "the inventory minimized, then a click on Inventory: it comes back"
xdotool windowminimize "$inv"
x_wait 3 eval 'xprop -id "$inv" WM_STATE | grep -q "window state: Iconic"' || fail "the inventory was not minimized"
click_at "$lx" "$ly"
x_wait 3 eval 'xprop -id "$inv" WM_STATE | grep -q "window state: Normal"' || fail "the inventory stayed minimized"
x_wait 3 eval '(($(x_top_window) == inv))' || fail "the inventory restored is not on top"
x_wait 3 eval '(($(poll_shot; item_pixels "$X_TMP/poll.png" "$ix" "$iy") > 1000))' ||
    fail "the restored inventory is not visible"

step "close the inventory, then the scene: the program ends with the last window"
wmctrl -c Inventory
x_wait 3 eval '! x_window_id Inventory >/dev/null' || fail "the inventory did not close"
x_running || fail "closing the inventory ended the program"
click_at "$lx" "$ly"
read -r inv ix iy iw ih < <(wait_for Inventory "reopened")
x_wait 3 eval '(($(poll_shot; item_pixels "$X_TMP/poll.png" "$ix" "$iy") == 0))' ||
    fail "the reopened inventory is not empty"
keep 10-reopened-empty
wmctrl -c Inventory
x_wait 3 eval '! x_window_id Inventory >/dev/null' || fail "the inventory did not close again"
wmctrl -c Form1
expect_exit_0 raise

step "close the scene, then the inventory"
start_selka close
open_inventory "close order"
wmctrl -c Form1
x_wait 3 eval '! x_window_id Form1 >/dev/null' || fail "the scene did not close"
x_running || fail "closing the scene ended the program while the inventory was open"
wmctrl -c Inventory
expect_exit_0 close
(($(x_window_count) == 0)) || fail "windows left: $(wmctrl -l)"

step "the inventory closed during the ride: the ride goes on to the message window"
start_selka ride-close
open_inventory "ride"
click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
sleep 0.5
wmctrl -c Inventory
x_wait 3 eval '! x_window_id Inventory >/dev/null' || fail "the inventory did not close during the ride"
poll_shot
cp "$X_TMP/poll.png" "$X_TMP/ride-a.png"
sleep 0.5
poll_shot
keep 11-ride-without-inventory
(($(x_differ "$X_TMP/ride-a.png" "$X_TMP/poll.png" 0 0 640 480) > 100)) ||
    fail "the ride stopped when the inventory closed"
read -r box mx my mw mh < <(wait_for Selka "after the inventory closed")
check_box_on_top "without the inventory"
xdotool key Escape
expect_exit_0 ride-close

step "started from a console, Ctrl+C (SIGINT) ends it, also while it idles and with the message window up"
# Wine turns SIGINT into Ctrl+C for the processes of a console; a windowed program started
# straight from a Unix shell has none, and Wine ignores the signal there.
start_from_console() {
    x_launch "$X_TMP/selka-$1" "$wine_run" cmd /c "Z:${selka//\//\\}"
    selka_log="$X_TMP/selka-$1"
    x_wait 10 x_window_id Form1 >/dev/null || fail "no window titled Form1 appeared ($1)"
    scene=$(x_window_id Form1)
    x_wait 3 eval '(($(poll_shot; x_count "$X_TMP/poll.png" 640 0 384 768 "$back_color") == 384 * 768))' ||
        fail "the scene is not painted ($1)"
    cp "$X_TMP/poll.png" "$X_TMP/start.png"
    selka_pid=$(wine_process "$wine_run" "$selka") || fail "no Selka.exe process in the build's prefix ($1)"
}
start_from_console sigint
sleep 0.5
kill -INT "$selka_pid"
expect_exit_0 sigint
start_from_console sigint-box
open_inventory "sigint"
click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
wait_for Selka "sigint" >/dev/null
kill -INT "$selka_pid"
expect_exit_0 sigint-box
x_wait 2 eval '(($(x_window_count) == 0))' || fail "windows left after Ctrl+C: $(wmctrl -l)"

wine_end_desktop "$wine_run"
echo "PASS"
