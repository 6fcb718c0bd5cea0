#!/usr/bin/env bash
# Plays the real Selka as a native Wayland client under weston 10, nested in a private Xvfb and
# driven by xdotool. weston draws no frames, so the program draws its own: the test checks the
# whole road; that the inventory has a frame, moves by its title bar and closes by its close
# button (and opens again empty); that Inventory brings it to the front again after a click on
# the scene, and after its own minimize button hid it (weston has no task bar); that the message
# window, framed too, stays on top after a click on the scene, and that maximized by
# Super+Shift+M it asks for its own size back and still ends the program with status 0; and that
# an output of 1280x800 at scale 2 shows the scene drawn at scale 1, as the scene's picture does
# not fit it at 2. Screenshots go to ARTEFACT_DIR/weston-*.png, the protocol traces
# (WAYLAND_DEBUG=1) of the runs to ARTEFACT_DIR/weston-*.trace.
#
# Usage: weston_test.sh SELKA_BINARY ARTEFACT_DIR
set -euo pipefail

usage="usage: weston_test.sh SELKA_BINARY ARTEFACT_DIR"
selka=$(realpath "${1:?$usage}")
artefacts=$(realpath -m "${2:?$usage}")
mkdir -p "$artefacts"
rm -f "$artefacts"/weston-*.png "$artefacts"/weston-*.trace
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../tests/x11/xsession.sh"
source "$here/../../../tests/wayland/compositors.sh"
source "$here/road.sh"
R_TRACE=1

# weston's desktop shell keeps a panel of 32 rows at the top of its output; a maximized window
# covers the rest.
panel=32
# The frame the program draws: a border of 4 and a title bar of 18 with a row under it, at
# scale 1; the close button's middle is 14 left of the window's right edge, 13 below its top.
frame_side=4 frame_top=23
# The board's colour, and where the board's bounding box lies in the inventory's client area.
board_color="#000080"
board_at=(15 29)

# w_box BEFORE AFTER [COLOR]: the box round what changed from the screenshot BEFORE to AFTER,
# or only what is COLOR in AFTER, leaving out the panel (its clock ticks), the scene's labels (they
# follow the pointer) and the pointer's picture where it clicked Inventory.
# W_SKIP leaves out more rectangles (x y w h ...).
W_SKIP=()
w_box() {
    c_changed_box "$1" "$2" "${3:-}" 0 0 "$C_W" $panel $(r_rect 0 $panel 1 remark) $(r_rect 0 $panel 1 hover) \
        ${inventory_label[0]} $((panel + inventory_label[1])) $((inventory_label[2] + 32)) $((inventory_label[3] + 32)) \
        "${W_SKIP[@]}"
}
# r_rect OX OY S NAME: the named rectangle of the scene on the output.
r_rect() { local -n r=$4; echo $(($1 + $3 * r[0])) $(($2 + $3 * r[1])) $(($3 * r[2])) $(($3 * r[3])); }

# w_window BEFORE NAME CLIENT_W CLIENT_H: waits for a window of ours to come on screen over the
# screenshot BEFORE and keeps it as weston-NAME.png; sets BOX to what changed (the window with its
# frame). With a client size given, the window must be that client area in a frame, and CLIENT is
# set to the client area.
w_window() {
    local before=$1 name=$2 cw=$3 ch=$4
    x_wait 5 eval 'c_shot "$X_TMP/poll.png"; w_box "$before" "$X_TMP/poll.png" >/dev/null' ||
        r_fail "no window came on screen for $name"
    sleep 0.3 # the compositor may show it before its first frame
    c_shot "$artefacts/weston-$name.png"
    cp "$artefacts/weston-$name.png" "$X_TMP/poll.png"
    read -r -a BOX < <(w_box "$before" "$X_TMP/poll.png") || r_fail "$name went away"
    if [[ -n $cw ]]; then
        [[ "${BOX[2]} ${BOX[3]}" == "$((cw + 2 * frame_side)) $((ch + frame_top + frame_side))" ]] ||
            r_fail "$name: ${BOX[2]}x${BOX[3]} changed at ${BOX[0]},${BOX[1]}, not a ${cw}x$ch client area in a frame"
        CLIENT=($((BOX[0] + frame_side)) $((BOX[1] + frame_top)) "$cw" "$ch")
    fi
}

# w_find FILE: sets IX IY to the client area of the inventory (424 x 84 in its frame) that FILE
# shows over the scene of $X_TMP/before-inventory.png, and INV to the framed window's box.
w_find() {
    local box
    read -r -a box < <(w_box "$X_TMP/before-inventory.png" "$1") || return 1
    [[ "${box[2]} ${box[3]}" == "$((424 + 2 * frame_side)) $((84 + frame_top + frame_side))" ]] || return 1
    IX=$((box[0] + frame_side)) IY=$((box[1] + frame_top)) INV=("${box[@]}")
}

# w_settled: waits until weston's animations are over: two screenshots 100 ms apart are the
# same below the panel (its clock may tick).
w_settled() {
    x_wait 3 eval 'c_shot "$X_TMP/settle-a.png"; sleep 0.1; c_shot "$X_TMP/poll.png";
        (($(x_differ "$X_TMP/settle-a.png" "$X_TMP/poll.png" 0 $panel $C_W $((C_H - panel))) == 0))' ||
        r_fail "the screen does not settle"
}

# w_fresh: waits until weston shows no window of the last run: the back colour is gone. The shell
# draws its background after its panel, and on a loaded machine that has taken more than 10 s.
w_fresh() {
    xdotool mousemove $((C_W / 2)) 2 # the pointer and its shadow in the panel
    x_wait 30 eval '(($(c_shot "$X_TMP/poll.png"; c_count "$X_TMP/poll.png" 640 $panel 384 $((768 - panel)) "$back_color") == 0))' ||
        r_fail "weston still shows the windows of the last run"
}

step "weston 1024x768: the whole road"
c_start weston 1024 768
w_fresh
r_start weston-play
r_check_scene 0 $panel 1024 $((768 - panel)) 1
r_one_thread
cp "$X_TMP/start.png" "$artefacts/weston-01-start.png"
r_pick_up 0 $panel 1 "$artefacts/weston-02-remark.png"

step "weston: click Inventory: the inventory, framed by the program, with the board"
xdotool mousemove $(r_at 0 $panel 1 inventory_label)
sleep 0.3
c_shot "$X_TMP/before-inventory.png"
r_click_scene 0 $panel 1 inventory_label
w_window "$X_TMP/before-inventory.png" 03-inventory 424 84
ix=${CLIENT[0]} iy=${CLIENT[1]}
(($(r_item_pixels "$artefacts/weston-03-inventory.png" "$ix" "$iy" 1) > 1000)) ||
    r_fail "the board is not in the inventory's item"

step "weston: the inventory moves by its title bar"
read -r fx fy _ <<<"${BOX[*]}"
xdotool mousemove $((fx + 150)) $((fy + 13))
sleep 0.1
xdotool mousedown 1
for i in 1 2 3 4 5; do
    sleep 0.03
    xdotool mousemove $((fx + 150 + 20 * i)) $((fy + 13 + 12 * i))
done
sleep 0.1
xdotool mouseup 1
sleep 0.3
c_shot "$artefacts/weston-04-moved.png"
# The window, told by its face colour where the screen changed: its frame's bevel is not.
read -r -a was < <(w_box "$X_TMP/before-inventory.png" "$artefacts/weston-03-inventory.png" "$back_color") || true
read -r -a now < <(w_box "$X_TMP/before-inventory.png" "$artefacts/weston-04-moved.png" "$back_color") ||
    r_fail "the moved inventory is gone"
((${#was[@]} == 4)) || r_fail "the inventory's face colour is not on screen"
[[ "$((now[0] - was[0])) $((now[1] - was[1])) ${now[2]} ${now[3]}" == "100 60 ${was[2]} ${was[3]}" ]] ||
    r_fail "the inventory went from ${was[*]} to ${now[*]}, not by 100,60"
nx=$((ix + 100)) ny=$((iy + 60))
(($(r_item_pixels "$artefacts/weston-04-moved.png" "$nx" "$ny" 1) > 1000)) ||
    r_fail "the board did not move with the inventory"
ix=$nx iy=$ny

step "weston: click the scene, then Inventory: the inventory in front again with the board"
IX=$ix IY=$iy
r_bring_back weston-04a 0 $panel 900 650 w_find 1

step "weston: the inventory's own minimize button hides it; Inventory brings it back"
w_settled
r_click_at $((INV[0] + INV[2] - 54)) $((INV[1] + 13))
x_wait 3 eval 'c_shot "$X_TMP/poll.png"; ! r_shows_board "$X_TMP/poll.png" "$IX" "$IY"' ||
    r_fail "the minimize button did not hide the inventory"
w_settled # weston's minimize animation
c_shot "$artefacts/weston-04b-minimized.png"
x_running || r_fail "minimizing the inventory ended the program"
r_click_scene 0 $panel 1 inventory_label
x_wait 3 eval 'c_shot "$X_TMP/poll.png"; w_find "$X_TMP/poll.png" && r_shows_board "$X_TMP/poll.png" "$IX" "$IY"' ||
    r_fail "Inventory did not bring the minimized inventory back with the board"
w_settled
c_shot "$artefacts/weston-04c-restored.png"
w_find "$artefacts/weston-04c-restored.png" && r_shows_board "$artefacts/weston-04c-restored.png" "$IX" "$IY" ||
    r_fail "the restored inventory went away"
ix=$IX iy=$IY now=("${INV[@]}")

step "weston: click the board in the inventory: the ride, then the message window"
r_click_item "$ix" "$iy" 1
sleep 1.2
c_shot "$artefacts/weston-05-ride.png"
sleep 3 # the ride has left the scene by 2.2 s; the message comes at about 5.1 s
c_shot "$X_TMP/before-box.png"
# The inventory's frame turns grey when the message window takes the focus.
W_SKIP=($((now[0] - 2)) $((now[1] - 2)) $((now[2] + 4)) $((now[3] + 4)))
w_window "$X_TMP/before-box.png" 06-message "" ""
W_SKIP=()
# Its client area: the box without the frame.
CLIENT=($((BOX[0] + frame_side)) $((BOX[1] + frame_top)) $((BOX[2] - 2 * frame_side)) $((BOX[3] - frame_top - frame_side)))
r_check_message "$artefacts/weston-06-message.png" "${CLIENT[@]}"

step "weston: a click on the scene leaves the message window on top"
r_on_top_after_click 60 $((panel + 60)) "$artefacts/weston-06-message.png" \
    "$artefacts/weston-07-after-click.png" "${BOX[@]}"

step "weston: Super+Shift+M maximizes the message window: it answers, and asks for its own size back"
# A click on its client area, off the button, gives it the keyboard.
r_click_at $((CLIENT[0] + 10)) $((CLIENT[1] + 10))
sleep 0.3
c_shot "$X_TMP/before-maximize.png"
xdotool key super+shift+m
sleep 1
c_shot "$artefacts/weston-07-maximize.png"
x_running || r_fail "Selka ended when the message window was maximized"
n=$(x_differ "$X_TMP/before-maximize.png" "$artefacts/weston-07-maximize.png" "${BOX[@]}")
((n == 0)) || r_fail "$n pixels of the message window changed: it is not back at its own size and place"

step "weston: Return dismisses it: status 0"
xdotool key Return
r_end 0
grep -q 'xdg_toplevel@[0-9]*\.unset_maximized()' "$artefacts/weston-play.trace" ||
    r_fail "weston did not maximize the message window: it never asked for its own size back"
r_serials_from_presses "$artefacts/weston-play.trace"

step "weston: the inventory's close button closes it; opened again, it is empty"
w_fresh
r_start weston-close
r_check_scene 0 $panel 1024 $((768 - panel)) 1
r_click_scene 0 $panel 1 board 2
x_wait 3 eval '(($(c_shot "$X_TMP/poll.png"; x_differ "$X_TMP/start.png" "$X_TMP/poll.png" $(r_rect 0 $panel 1 board)) > 300))' ||
    r_fail "the board is still in the scene"
xdotool mousemove $(r_at 0 $panel 1 inventory_label)
sleep 0.3
c_shot "$X_TMP/before-inventory.png"
r_click_scene 0 $panel 1 inventory_label
w_window "$X_TMP/before-inventory.png" 08-inventory 424 84
r_click_at $((BOX[0] + BOX[2] - 14)) $((BOX[1] + 13))
x_wait 3 eval '! w_box "$X_TMP/before-inventory.png" "$(c_shot "$X_TMP/poll.png"; echo "$X_TMP/poll.png")" "$back_color" >/dev/null' ||
    r_fail "the inventory did not close by its close button"
w_settled # weston fades a closed window out
x_running || r_fail "closing the inventory ended the program"
c_shot "$artefacts/weston-09-closed.png"
xdotool mousemove $(r_at 0 $panel 1 inventory_label)
sleep 0.3
c_shot "$X_TMP/before-inventory.png"
r_click_scene 0 $panel 1 inventory_label
w_window "$X_TMP/before-inventory.png" 10-reopened 424 84
(($(r_item_pixels "$artefacts/weston-10-reopened.png" "${CLIENT[0]}" "${CLIENT[1]}" 1) == 0)) ||
    r_fail "the reopened inventory is not empty"
kill -TERM "$X_PID"
r_end 0

x_stop
step "weston 1280x800 at scale 2: the picture does not fit at 2, so the scene is drawn at 1"
c_start weston 1280 800 2
w_fresh
r_start weston-fit
r_check_scene 0 $((2 * panel)) 1280 $((800 - 2 * panel)) 1
cp "$X_TMP/start.png" "$artefacts/weston-11-fit.png"
r_hover_board 0 $((2 * panel)) 1 "$artefacts/weston-12-fit-hover.png"
kill -TERM "$X_PID"
r_end 0

echo "PASS"
