#!/usr/bin/env bash
# Plays the real Selka on a private Xvfb display with openbox, as a person would with the mouse,
# and checks what comes on screen. Screenshots of the main moments go to ARTEFACT_DIR.
#
# Usage: real_window_test.sh SELKA_BINARY [ARTEFACT_DIR]
set -euo pipefail

selka=$(realpath "${1:?usage: real_window_test.sh SELKA_BINARY [ARTEFACT_DIR]}")
artefacts=$(realpath -m "${2:-$PWD/artefacts}")
mkdir -p "$artefacts"
rm -f "$artefacts"/[0-9][0-9]-*.png
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/scene_play.sh"
back_color="#C0C0C0"
shot() { x_shot "$artefacts/$1.png"; echo "$artefacts/$1.png"; }

# Waits until the rectangle (screen coordinates) holds white pixels; prints the screenshot.
wait_for_white() {
    local name=$1 rect=$2 file="$X_TMP/poll.png" n
    for _ in $(seq 100); do
        x_shot "$file"
        n=$(white_in "$file" "$rect")
        if ((n > 0)); then cp "$file" "$artefacts/$name.png"; return 0; fi
        sleep 0.02
    done
    fail "no white text appeared in $rect"
}

# Waits for the inventory window; prints its id and client geometry "id x y w h".
wait_for_inventory() {
    local id
    x_wait 5 x_window_id Inventory >/dev/null || fail "the inventory window did not open ($1)"
    id=$(x_window_id Inventory)
    echo "$id $(x_geometry "$id")"
}

# How many pixels of the inventory's item rectangle are not the back colour.
item_pixels() {
    local file=$1 x=$2 y=$3 n
    n=$(x_count "$file" $((x + item[0])) $((y + item[1])) "${item[2]}" "${item[3]}" "$back_color")
    echo $((item[2] * item[3] - n))
}

# Starts Selka; waits until its scene covers the screen and is painted; sets scene (its id).
start_selka() {
    x_launch "$X_TMP/selka-$1" "$selka"
    selka_log="$X_TMP/selka-$1"
    x_wait 5 x_window_id Form1 >/dev/null || fail "no window titled Form1 appeared"
    scene=$(x_window_id Form1)
    x_wait 2 eval '[[ "$(x_geometry "$scene")" == "0 0 1024 768" ]]' ||
        fail "the scene is not maximized: $(x_geometry "$scene")"
    # The back colour right of the picture shows that the scene has been painted.
    x_wait 2 eval '((
    $(x_shot "$X_TMP/start.png"; x_count "$X_TMP/start.png" 640 0 384 768 "$back_color") == 384 * 768))' ||
        fail "the back colour does not fill the screen right of the picture"
}

# Waits until the process has ended; checks that it ended with status 0 and said nothing.
expect_exit_0() { x_ended 0 "$X_TMP/selka-$1" || x_die "$X_END_WHY ($1)"; }

x_start
echo "display $DISPLAY, artefacts in $artefacts"

step "start: one borderless window covering the screen, no task bar entry"
start_selka play
(($(x_window_count) == 1)) || fail "more than one window at start: $(wmctrl -l)"
xprop -id "$scene" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR ||
    fail "the scene has a task bar entry: $(xprop -id "$scene" _NET_WM_STATE)"
# The picture's own colours at the top left, the back colour right of and below it.
cp "$X_TMP/start.png" "$artefacts/01-start.png"
(($(x_count "$X_TMP/start.png" 0 480 1024 288 "$back_color") == 1024 * 288)) ||
    fail "the back colour does not fill the screen below the picture"
(($(x_count "$X_TMP/start.png" 0 0 640 480 "$back_color") < 1000)) || fail "no picture drawn"
(($(white_in "$X_TMP/start.png" remark) == 0)) || fail "the remark label is not empty at start"
(($(white_in "$X_TMP/start.png" hover) == 0)) || fail "the hover label is not empty at start"

step "hover the board: the hover label names it"
read -r bx by < <(centre board)
xdotool mousemove "$bx" "$by"
wait_for_white 02-hover hover

step "click the board: the remark above the character"
click_at "$bx" "$by"
wait_for_white 03-remark remark

step "double-click the board: it is taken from the scene"
click_at "$bx" "$by" 2
# The board's rectangle is as it was at start until then; its picture is an oval of about 600
# pixels drawn over the water and the sand.
(($(x_differ "$X_TMP/start.png" "$artefacts/03-remark.png" "${board[@]}") == 0)) ||
    fail "the board's rectangle changed before the double click"
x_wait 3 eval '(($(x_shot "$X_TMP/poll.png"; x_differ "$X_TMP/start.png" "$X_TMP/poll.png" "${board[@]}") > 300))' ||
    fail "the board is still in the scene"
cp "$X_TMP/poll.png" "$artefacts/04-picked-up.png"
wmctrl -l | grep -q ' Inventory$' && fail "the inventory came on screen before it was asked for"

step "click Inventory: the inventory window with the board"
read -r lx ly < <(centre inventory)
click_at "$lx" "$ly"
read -r inv ix iy iw ih < <(wait_for_inventory "first opening")
[[ "$iw $ih" == "424 84" ]] || fail "the inventory's client area is ${iw}x$ih, not 424x84"
x_wait 2 eval '(($(x_shot "$X_TMP/poll.png"; item_pixels "$X_TMP/poll.png" "$ix" "$iy") > 1000))' ||
    fail "the board is not in the inventory"
cp "$X_TMP/poll.png" "$artefacts/05-inventory.png"
(($(x_window_count) == 2)) || fail "expected two windows: $(wmctrl -l)"
xprop -id "$inv" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR &&
    fail "the inventory has no task bar entry"

step "click the board in the inventory: the ride, then the message window"
click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
ride_start=$(date +%s%N)
sleep 1.2
shot 06-ride >/dev/null
# Both pictures have left the scene by 2.2 s: from then on it stays as it is.
sleep 3
x_shot "$X_TMP/before-box.png"
x_wait 8 x_window_id Selka >/dev/null || fail "no message window titled Selka"
box_after=$((($(date +%s%N) - ride_start) / 1000000))
box=$(x_window_id Selka)
echo "message window after $box_after ms"
((box_after >= 4900 && box_after <= 6500)) || fail "the message window came after $box_after ms, not about 5100"
check_box_on_top() {
    (($(x_top_window) == box)) || fail "the message window is not on top ($1): $(x_top_window)"
    x_wait 2 eval '(($(x_focus) == box))' || fail "the message window has not the focus ($1)"
}
check_box_on_top "opened"
# Painted as soon as it is there: its client area is the button face, but for the text and OK.
read -r mx my mw mh < <(x_geometry "$box")
x_shot "$X_TMP/box.png"
(($(x_count "$X_TMP/box.png" "$mx" "$my" "$mw" "$mh" "$back_color") > mw * mh * 3 / 4)) ||
    fail "the message window is not painted"
(($(x_count "$X_TMP/box.png" "$mx" "$my" "$mw" "$mh" black) > 100)) ||
    fail "the message window holds no text"
cp "$X_TMP/box.png" "$artefacts/07-message.png"
[[ "$(wmctrl -l | awk '{ $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' | sort | tr '\n' ,)" == "Form1,Inventory,Selka," ]] ||
    fail "windows other than ours: $(wmctrl -l)"

step "drag the message window across the inventory and the scene: both are as they were"
read -r fx fy fw fh < <(x_frame "$box")
grab_x=$((fx + 40)) grab_y=$((fy + 8))
xdotool mousemove "$grab_x" "$grab_y" mousedown 1
for to in "$((ix + 60)) $((iy + 20))" "200 100" "100 500" "700 560"; do
    read -r tx ty <<<"$to"
    for k in 1 2 3 4; do
        xdotool mousemove $((grab_x + (tx - grab_x) * k / 4)) $((grab_y + (ty - grab_y) * k / 4))
        sleep 0.05
    done
    grab_x=$tx grab_y=$ty
done
xdotool mouseup 1
sleep 0.3
read -r fx fy fw fh < <(x_frame "$box")
((fy > 480)) || fail "the message window was not moved off the picture: frame at $fx $fy"
x_shot "$X_TMP/moved.png"
cp "$X_TMP/moved.png" "$artefacts/08-message-moved.png"
# The window manager draws the inventory's frame as inactive now; its client area and the scene
# must be exactly as before.
read -r nx ny nw nh < <(x_frame "$inv")
n=$(x_differ_outside "$X_TMP/before-box.png" "$X_TMP/moved.png" "$fx" "$fy" "$fw" "$fh" \
    "$nx" "$ny" "$nw" "$nh")
((n == 0)) || fail "$n pixels of the scene changed where the message window went by"
n=$(x_differ "$X_TMP/before-box.png" "$X_TMP/moved.png" "$ix" "$iy" "$iw" "$ih")
((n == 0)) || fail "$n pixels of the inventory changed where the message window went by"

step "while it is up: a close request for the inventory is refused; clicks leave it on top"
wmctrl -c Inventory
sleep 0.3
x_window_id Inventory >/dev/null || fail "the inventory closed while the message window was up"
click_at $((ix + 200)) $((iy + 40))
sleep 0.2
check_box_on_top "after a click on the inventory"
click_at 100 100
sleep 0.2
check_box_on_top "after a click on the scene"
[[ "$(wmctrl -l | awk '{ $1 = $2 = $3 = ""; sub(/^ +/, ""); print }' | sort | tr '\n' ,)" == "Form1,Inventory,Selka," ]] ||
    fail "windows other than ours: $(wmctrl -l)"
# The window manager offers to minimize it, but it comes back.
xdotool windowminimize "$box"
x_wait 2 eval 'xprop -id "$box" WM_STATE | grep -q "window state: Normal"' ||
    fail "the message window stayed minimized"
check_box_on_top "after it was minimized"

step "Return dismisses it: the program ends with status 0, no window left"
xdotool key Return
expect_exit_0 play
x_wait 2 eval '(($(x_window_count) == 0))' || fail "windows left after the end: $(wmctrl -l)"

step "close the inventory after the pick-up: reopened, it is empty; the scene runs on"
start_selka close
click_at "$bx" "$by" 2
x_wait 3 eval '(($(x_shot "$X_TMP/poll.png"; x_differ "$X_TMP/start.png" "$X_TMP/poll.png" "${board[@]}") > 300))' ||
    fail "the board is still in the scene"
click_at "$lx" "$ly"
read -r inv ix iy iw ih < <(wait_for_inventory "after the pick-up")
x_wait 2 eval '(($(x_shot "$X_TMP/poll.png"; item_pixels "$X_TMP/poll.png" "$ix" "$iy") > 1000))' ||
    fail "the board is not in the inventory"
wmctrl -c Inventory
x_wait 3 eval '! x_window_id Inventory >/dev/null' || fail "the inventory did not close"
x_running || fail "closing the inventory ended the program"
x_window_id Form1 >/dev/null || fail "the scene went away with the inventory"
click_at "$lx" "$ly"
read -r inv ix iy iw ih < <(wait_for_inventory "reopening")
x_wait 2 eval '(($(x_shot "$X_TMP/poll.png"; item_pixels "$X_TMP/poll.png" "$ix" "$iy") == 0))' ||
    fail "the reopened inventory is not empty"
cp "$X_TMP/poll.png" "$artefacts/09-reopened-empty.png"

step "close the scene, then the inventory: the program ends with the last window"
wmctrl -c Form1
x_wait 3 eval '! x_window_id Form1 >/dev/null' || fail "the scene did not close"
x_running || fail "closing the scene ended the program while the inventory was open"
wmctrl -c Inventory
expect_exit_0 close

step "SIGTERM and SIGHUP end the program, also while it idles"
for signal in TERM HUP; do
    start_selka "signal-$signal"
    sleep 0.5 # nothing moves: the program waits with no instant due
    kill -"$signal" "$X_PID"
    expect_exit_0 "signal-$signal"
done

# Plays from the start to the message window as quickly as the double-click time allows; works
# with or without a window manager. Sets box.
play_to_message() {
    read -r bx by < <(centre board)
    click_at "$bx" "$by" 2
    sleep 0.2
    click_at "$lx" "$ly"
    x_wait 5 x_find_window Inventory >/dev/null || fail "the inventory did not open"
    read -r ix iy iw ih < <(x_geometry "$(x_find_window Inventory)")
    sleep 0.2
    click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
    x_wait 8 x_find_window Selka >/dev/null || fail "no message window"
    box=$(x_find_window Selka)
}

step "SIGTERM while the message window is up ends the program, no window left"
start_selka box-signal
play_to_message
kill -TERM "$X_PID"
expect_exit_0 box-signal
x_wait 2 eval '(($(x_window_count) == 0))' || fail "windows left after SIGTERM: $(wmctrl -l)"

step "with no window manager: the message window has the focus, and Return dismisses it"
x_stop
x_start --no-wm
x_launch "$X_TMP/selka-no-wm" "$selka"
selka_log="$X_TMP/selka-no-wm"
x_wait 5 x_find_window Form1 >/dev/null || fail "no window titled Form1 appeared"
sleep 0.3
play_to_message
x_wait 2 eval '(($(x_focus) == box))' || fail "the message window has not the focus: $(x_focus), not $box"
x_shot "$artefacts/10-message-no-wm.png"
xdotool key Return
expect_exit_0 no-wm

echo "PASS"
