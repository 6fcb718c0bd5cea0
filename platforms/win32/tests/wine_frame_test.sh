#!/usr/bin/env bash
# The frames of Selka.exe's windows under Wine, on a private Xvfb display with a real window
# manager (openbox, or icewm with its task bar), used with the mouse as a player would: the
# inventory dragged by its title bar, brought back by "Inventory", maximized, restored, minimized
# and closed by its buttons, resized by its corner; the message window dragged by its title bar;
# the scene never on the task bar. Screenshots of each step go to ARTEFACT_DIR.
#
# Usage: wine_frame_test.sh WINE_RUN SELKA_EXE ARTEFACT_DIR openbox|icewm
set -euo pipefail

usage="usage: wine_frame_test.sh WINE_RUN SELKA_EXE ARTEFACT_DIR openbox|icewm"
wine_run=$(realpath "${1:?$usage}")
selka=$(realpath "${2:?$usage}")
artefacts=$(realpath -m "${3:?$usage}")
wm=${4:?$usage}
mkdir -p "$artefacts"
rm -f "$artefacts/wine-$wm"-[0-9][0-9]-*.png
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine_desktop.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/scene_play.sh"
back_color="#F5F5F5" # Wine's button face in a new prefix
shot=0
keep() { # keep NAME: a screenshot of the screen now, as step NN of this run
    shot=$((shot + 1))
    x_shot "$artefacts/$(printf 'wine-%s-%02d-%s.png' "$wm" "$shot" "$1")"
}
poll_shot() { x_shot "$X_TMP/poll.png"; }

# The title bar's buttons of each window manager's default theme, as offsets from the top right
# corner of the frame: "Y CLOSE_X MAXIMIZE_X MINIMIZE_X".
case $wm in
openbox) buttons=(10 11 27 43) ;;
icewm) buttons=(14 16 43 64) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
# button_at ID NAME: prints the screen point of one of the window's title bar buttons.
button_at() {
    local fx fy fw fh dx
    read -r fx fy fw fh < <(x_frame "$1")
    case $2 in close) dx=${buttons[1]} ;; maximize) dx=${buttons[2]} ;; minimize) dx=${buttons[3]} ;; esac
    echo $((fx + fw - dx)) $((fy + buttons[0]))
}
# press_button ID NAME: clicks one of the window's title bar buttons.
press_button() {
    local px py
    read -r px py < <(button_at "$1" "$2")
    click_at "$px" "$py"
}
# drag_title ID DX DY: drags the window by the middle of its title bar, in steps, as a hand does.
drag_title() {
    local fx fy fw fh x y
    read -r fx fy fw fh < <(x_frame "$1")
    x=$((fx + fw / 3)) y=$((fy + buttons[0]))
    settle_clicks
    xdotool mousemove "$x" "$y" mousedown 1
    sleep 0.1
    for k in 1 2 3 4; do
        xdotool mousemove $((x + $2 * k / 4)) $((y + $3 * k / 4))
        sleep 0.05
    done
    sleep 0.1
    xdotool mouseup 1
    last_press_ns=$(date +%s%N)
}

# The work area the window manager leaves (icewm's task bar at the bottom): "X Y W H".
work_area() { xprop -root _NET_WORKAREA | awk -F' = ' '{ split($2, v, ", "); print v[1], v[2], v[3], v[4] }'; }
state_of() { xprop -id "$1" _NET_WM_STATE; }
wait_for() { # wait_for TITLE WHAT: prints "id x y w h" of the window titled TITLE
    local id
    x_wait 8 x_window_id "$1" >/dev/null || fail "no window titled $1 ($2): $(wmctrl -l)"
    id=$(x_window_id "$1")
    echo "$id $(x_geometry "$id")"
}
item_pixels() { # item_pixels SHOT X Y: pixels of the inventory's item rectangle not back colour
    local n
    n=$(x_count "$1" $(($2 + item[0])) $(($3 + item[1])) "${item[2]}" "${item[3]}" "$back_color")
    echo $((item[2] * item[3] - n))
}
board_shown() { (($(poll_shot; item_pixels "$X_TMP/poll.png" "$@") > 1000)); }

# The scene has no task bar entry: the window manager is told to skip it, it is taken for no
# full-screen window (whose pointer Wine grabs), it asks for no attention, and, on icewm's task
# bar, only the inventory's button shows, if any.
check_scene_off_task_bar() {
    local state
    state=$(state_of "$scene")
    [[ $state == *_NET_WM_STATE_SKIP_TASKBAR* ]] || fail "the scene is on the task bar ($1): $state"
    [[ $state != *_NET_WM_STATE_FULLSCREEN* ]] || fail "the scene is a full-screen window ($1): $state"
    [[ $state != *_NET_WM_STATE_DEMANDS_ATTENTION* ]] || fail "the scene demands attention ($1): $state"
    # In the window manager's list of windows, as every window of ours that is shown.
    local listed=0 id
    for id in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,/ /g'); do ((id == scene)) && listed=1; done
    ((listed)) || fail "the scene is not in the window list ($1): $(xprop -root _NET_CLIENT_LIST)"
    if [[ $wm == icewm ]]; then
        # The task buttons, 196 pixels wide, start right of the workspace buttons, on the bar's
        # own grey: no second one, and no first one while the inventory is closed.
        poll_shot
        (($(x_count "$X_TMP/poll.png" 466 744 390 22 "#D7D7D7") == 390 * 22)) ||
            fail "a second task bar button shows ($1)"
        [[ "${2:-}" == with-inventory ]] ||
            (($(x_count "$X_TMP/poll.png" 268 744 196 22 "#D7D7D7") == 196 * 22)) ||
            fail "a task bar button shows with the inventory closed ($1)"
    fi
}

start_selka() {
    x_launch "$X_TMP/selka-$1" "$wine_run" "$selka"
    selka_log="$X_TMP/selka-$1"
    x_wait 10 x_window_id Form1 >/dev/null || fail "no window titled Form1 appeared"
    scene=$(x_window_id Form1)
    local area
    area=$(work_area)
    x_wait 3 eval '[[ "$(x_geometry "$scene")" == "$area" ]]' ||
        fail "the scene does not cover the work area $area: $(x_geometry "$scene")"
    [[ "$(x_frame "$scene")" == "$area" ]] || fail "the scene has a frame: $(x_frame "$scene")"
    x_wait 3 eval '(($(poll_shot; x_count "$X_TMP/poll.png" 640 0 384 480 "$back_color") == 384 * 480))' ||
        fail "the scene is not painted"
    cp "$X_TMP/poll.png" "$X_TMP/start.png"
}

open_inventory() { # sets inv ix iy iw ih
    read -r bx by < <(centre board)
    click_at "$bx" "$by" 2
    x_wait 3 eval '(($(poll_shot; x_differ "$X_TMP/start.png" "$X_TMP/poll.png" "${board[@]}") > 300))' ||
        fail "the board is still in the scene"
    read -r lx ly < <(centre inventory)
    click_at "$lx" "$ly"
    read -r inv ix iy iw ih < <(wait_for Inventory "$1")
    x_wait 3 eval 'board_shown "$ix" "$iy"' || fail "the board is not in the inventory ($1)"
}

expect_on_top() { # expect_on_top ID WHAT
    top_want=$1
    x_wait 3 eval '(($(x_top_window) == top_want))' || fail "$2 is not on top: $(x_top_window)"
}

# A Wine session keeps the work area of the display it first saw (icewm's task bar included):
# each run has a session of its own, and ends it for the tests after it.
"$wine_run" --end-session
wine_start_services "$wine_run"
x_start --no-wm
trap 'x_stop; "$wine_run" --end-session' EXIT
case $wm in
openbox) setsid openbox --sm-disable >"$X_TMP/wm.log" 2>&1 & ;;
icewm) setsid icewm >"$X_TMP/wm.log" 2>&1 & ;;
esac
X_PIDS+=($!)
x_wait 10 eval 'wmctrl -m >/dev/null 2>&1 && xprop -root _NET_WORKAREA | grep -q =' ||
    x_die "$wm did not start on $DISPLAY: $(cat "$X_TMP/wm.log")"
sleep 0.5
echo "display $DISPLAY, $wm, work area $(work_area), artefacts in $artefacts"

step "start: the scene over the work area, maximized, no task bar entry"
start_selka play
keep start
state=$(state_of "$scene")
[[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]] ||
    fail "the scene is not maximized: $state"
check_scene_off_task_bar "at start"

step "the inventory dragged by its title bar moves by the distance dragged"
open_inventory "first opening"
keep inventory
read -r fx0 fy0 _ < <(x_frame "$inv")
# Towards the middle of the screen, wherever it opened, so that no edge stops it.
dx=$((ix < 512 ? 120 : -120)) dy=$((iy < 384 ? 90 : -90))
drag_title "$inv" "$dx" "$dy"
x_wait 3 eval '[[ "$(x_geometry "$inv")" == "$((ix + dx)) $((iy + dy)) 424 84" ]]' ||
    fail "the inventory at $(x_geometry "$inv") after a drag by $dx $dy from $ix $iy"
read -r inv ix iy iw ih < <(echo "$inv $(x_geometry "$inv")")
expect_on_top "$inv" "the inventory dragged"
x_wait 3 eval 'board_shown "$ix" "$iy"' || fail "the board is not drawn in the moved inventory"
keep dragged
check_scene_off_task_bar "after the drag" with-inventory

step "a click on the scene, then on Inventory: the moved inventory comes back in front"
click_at 300 100
expect_on_top "$scene" "the scene clicked"
keep scene-in-front
check_scene_off_task_bar "after a click on the scene" with-inventory
read -r lx ly < <(centre inventory)
click_at "$lx" "$ly"
expect_on_top "$inv" "the inventory after Inventory"
x_wait 3 eval 'board_shown "$ix" "$iy"' || fail "the inventory is not visible over the scene"
[[ "$(x_geometry "$inv")" == "$ix $iy 424 84" ]] || fail "the inventory moved: $(x_geometry "$inv")"
keep inventory-back
check_scene_off_task_bar "after Inventory" with-inventory

step "its maximize button maximizes it, pressed again restores it"
press_button "$inv" maximize
x_wait 3 eval '[[ "$(state_of "$inv")" == *MAXIMIZED_VERT*MAXIMIZED_HORZ* || "$(state_of "$inv")" == *MAXIMIZED_HORZ*MAXIMIZED_VERT* ]]' ||
    fail "the inventory is not maximized: $(state_of "$inv")"
read -r wx wy ww wh < <(work_area)
x_wait 3 eval '[[ "$(x_frame "$inv" | cut -d" " -f3)" -ge $((ww - 2)) ]]' ||
    fail "the maximized inventory is not as wide as the work area: $(x_frame "$inv")"
read -r _ mx my mw mh < <(echo "$inv $(x_geometry "$inv")")
x_wait 3 eval 'board_shown "$mx" "$my"' || fail "the board is not in the maximized inventory"
# The rest of the client area shows the back colour.
(($(x_count "$X_TMP/poll.png" $((mx + 200)) $((my + 100)) $((mw - 200)) $((mh - 100)) "$back_color") == (mw - 200) * (mh - 100))) ||
    fail "the maximized inventory's client area is not the back colour"
expect_on_top "$inv" "the maximized inventory"
keep maximized
press_button "$inv" maximize
x_wait 3 eval '[[ "$(x_geometry "$inv")" == "$ix $iy 424 84" ]]' ||
    fail "the inventory restored is at $(x_geometry "$inv"), not $ix $iy 424 84"
[[ "$(state_of "$inv")" != *MAXIMIZED* ]] || fail "the inventory is still maximized: $(state_of "$inv")"
x_wait 3 eval 'board_shown "$ix" "$iy"' || fail "the board is not in the restored inventory"
keep restored

step "its bottom right corner resizes it; the board keeps its place"
read -r fx fy fw fh < <(x_frame "$inv")
settle_clicks
xdotool mousemove $((fx + fw - 2)) $((fy + fh - 2)) mousedown 1
sleep 0.1
for k in 1 2 3 4; do
    xdotool mousemove $((fx + fw - 2 + 80 * k / 4)) $((fy + fh - 2 + 60 * k / 4))
    sleep 0.05
done
sleep 0.1
xdotool mouseup 1
last_press_ns=$(date +%s%N)
x_wait 3 eval '[[ "$(x_geometry "$inv")" == "$ix $iy 504 144" ]]' ||
    fail "the inventory is $(x_geometry "$inv") after its corner was dragged by 80 60, not $ix $iy 504 144"
x_wait 3 eval 'board_shown "$ix" "$iy"' || fail "the board is not in the enlarged inventory"
(($(x_count "$X_TMP/poll.png" $((ix + 100)) "$iy" 404 144 "$back_color") == 404 * 144)) ||
    fail "the enlarged inventory's client area right of the board is not the back colour"
keep resized

step "its minimize button minimizes it; Inventory brings it back"
press_button "$inv" minimize
x_wait 3 eval 'xprop -id "$inv" WM_STATE | grep -q "window state: Iconic"' || fail "the inventory was not minimized"
keep minimized
check_scene_off_task_bar "with the inventory minimized" with-inventory
click_at "$lx" "$ly"
x_wait 3 eval 'xprop -id "$inv" WM_STATE | grep -q "window state: Normal"' || fail "the inventory stayed minimized"
expect_on_top "$inv" "the inventory brought back"
x_wait 3 eval 'board_shown "$ix" "$iy"' || fail "the inventory brought back is not visible"
keep unminimized

step "the ride, then the message window dragged by its title bar: on top, modal"
click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
read -r box bx by bw bh < <(wait_for Selka "the message window")
expect_on_top "$box" "the message window"
x_wait 2 eval '(($(x_focus) == box))' || fail "the message window has not the focus"
sleep 0.3
drag_title "$box" 150 -100
x_wait 3 eval '[[ "$(x_geometry "$box")" == "$((bx + 150)) $((by - 100)) $bw $bh" ]]' ||
    fail "the message window at $(x_geometry "$box") after a drag by 150 -100 from $bx $by"
bx=$((bx + 150)) by=$((by - 100))
expect_on_top "$box" "the message window dragged"
x_wait 2 eval '(($(x_focus) == box))' || fail "the dragged message window has not the focus"
x_wait 2 eval '(($(poll_shot; x_count "$X_TMP/poll.png" "$bx" "$by" "$bw" "$bh" black) > 100))' ||
    fail "the dragged message window shows no text"
keep message-dragged
cp "$X_TMP/poll.png" "$X_TMP/box.png"
# Modal: clicks on the inventory's item and the scene, and the inventory's own buttons, do nothing.
click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
click_at 300 100
press_button "$inv" close
sleep 0.4
expect_on_top "$box" "the message window after clicks on the other windows"
x_wait 2 eval '(($(x_focus) == box))' || fail "the message window lost the focus to a click"
x_window_id Inventory >/dev/null || fail "the inventory closed while the message window was up"
keep message-modal
check_scene_off_task_bar "with the message window up" with-inventory
xdotool key Return
x_ended 0 "$selka_log" || x_die "$X_END_WHY"

step "the inventory's close button closes it: the board is lost"
start_selka close
open_inventory "close button"
press_button "$inv" close
x_wait 3 eval '! x_window_id Inventory >/dev/null' || fail "the close button did not close the inventory"
x_running || fail "closing the inventory ended the program"
keep closed
check_scene_off_task_bar "with the inventory closed"
click_at "$lx" "$ly"
read -r inv ix iy iw ih < <(wait_for Inventory "reopened")
x_wait 3 eval '(($(poll_shot; item_pixels "$X_TMP/poll.png" "$ix" "$iy") == 0))' ||
    fail "the reopened inventory is not empty"
keep reopened-empty
# The board is gone from the scene too.
(($(x_differ "$X_TMP/start.png" "$X_TMP/poll.png" "${board[@]}") > 300)) || fail "the board is back in the scene"
press_button "$inv" close
x_wait 3 eval '! x_window_id Inventory >/dev/null' || fail "the inventory did not close again"
wmctrl -c Form1
x_ended 0 "$selka_log" || x_die "$X_END_WHY"

wine_end_desktop "$wine_run"
echo "PASS"
