#!/usr/bin/env bash
# Plays the real Selka as a native Wayland client under mutter 43 (GNOME's compositor), nested in
# a private Xvfb and driven by xdotool. mutter draws no frames, so the program draws its own. The
# test checks the whole road; that the inventory moves by its title bar, and that Inventory then
# brings it back to the front after a click on the scene (mutter raises a window by xdg
# activation only for the serial of a press on the surface that asks); and that the message
# window stays on top after a click on the scene. Screenshots go to ARTEFACT_DIR/mutter-*.png,
# the protocol traces (WAYLAND_DEBUG=1) of the runs to ARTEFACT_DIR/mutter-*.trace.
#
# Usage: mutter_test.sh SELKA_BINARY ARTEFACT_DIR
set -euo pipefail

usage="usage: mutter_test.sh SELKA_BINARY ARTEFACT_DIR"
selka=$(realpath "${1:?$usage}")
artefacts=$(realpath -m "${2:?$usage}")
mkdir -p "$artefacts"
rm -f "$artefacts"/mutter-*.png "$artefacts"/mutter-*.trace
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../tests/x11/xsession.sh"
source "$here/../../../tests/wayland/compositors.sh"
source "$here/road.sh"

# The frame the program draws: a border of 4 and a title bar of 18 with a row under it.
frame_side=4 frame_top=23

# m_box BEFORE AFTER [COLOR]: the box round what changed, leaving out the scene's labels (they
# follow the pointer) and the pointer's picture where it clicked Inventory.
m_box() {
    c_changed_box "$1" "$2" "${3:-}" "${remark[@]}" "${hover[@]}" \
        "${inventory_label[0]}" "${inventory_label[1]}" $((inventory_label[2] + 32)) $((inventory_label[3] + 32))
}
# m_find FILE: sets IX IY to the client area of the inventory (424 x 84 in its frame) that FILE
# shows over the scene of $X_TMP/before-inventory.png.
m_find() {
    local box
    read -r -a box < <(m_box "$X_TMP/before-inventory.png" "$1") || return 1
    [[ "${box[2]} ${box[3]}" == "$((424 + 2 * frame_side)) $((84 + frame_top + frame_side))" ]] || return 1
    IX=$((box[0] + frame_side)) IY=$((box[1] + frame_top))
}

R_TRACE=1

step "mutter 1024x768: the road up to the inventory with the board"
c_start mutter 1024 768
r_start mutter-play
r_check_scene 0 0 1024 768 1
r_one_thread
cp "$X_TMP/start.png" "$artefacts/mutter-01-start.png"
r_pick_up 0 0 1 "$artefacts/mutter-02-remark.png"
xdotool mousemove $(r_at 0 0 1 inventory_label)
sleep 0.3
c_shot "$X_TMP/before-inventory.png"
r_click_scene 0 0 1 inventory_label
x_wait 5 eval 'c_shot "$X_TMP/poll.png"; m_find "$X_TMP/poll.png" && r_shows_board "$X_TMP/poll.png" "$IX" "$IY"' ||
    r_fail "no inventory with the board came on screen"
sleep 0.3
c_shot "$artefacts/mutter-03-inventory.png"

step "mutter: the inventory moves by its title bar"
fx=$((IX - frame_side)) fy=$((IY - frame_top))
xdotool mousemove $((fx + 150)) $((fy + 13))
sleep 0.1
xdotool mousedown 1
for i in 1 2 3 4 5; do
    sleep 0.03
    xdotool mousemove $((fx + 150 + 20 * i)) $((fy + 13 + 12 * i))
done
sleep 0.1
xdotool mouseup 1
last_press_ns=$(date +%s%N)
was="$IX $IY"
x_wait 3 eval 'c_shot "$X_TMP/poll.png"; m_find "$X_TMP/poll.png" && [[ "$IX $IY" != "$was" ]]' ||
    r_fail "the inventory did not move by its title bar"
sleep 0.3
c_shot "$artefacts/mutter-03a-moved.png"
m_find "$artefacts/mutter-03a-moved.png" && r_shows_board "$artefacts/mutter-03a-moved.png" "$IX" "$IY" ||
    r_fail "the moved inventory is not on screen with the board"

step "mutter: click the scene, then Inventory: the inventory in front again with the board"
r_bring_back mutter-04 0 0 900 650 m_find 1

step "mutter: click the board in the inventory: the ride, then the message window"
r_click_item "$IX" "$IY" 1
xdotool mousemove 900 650 # off the windows, where the click on the scene comes
sleep 1.2
c_shot "$artefacts/mutter-05-ride.png"
sleep 3 # the ride has left the scene by 2.2 s; the message comes at about 5.1 s
c_shot "$X_TMP/before-box.png"
x_wait 5 eval 'c_shot "$X_TMP/poll.png"; m_box "$X_TMP/before-box.png" "$X_TMP/poll.png" black >/dev/null' ||
    r_fail "no message window came on screen"
sleep 0.3
c_shot "$artefacts/mutter-06-message.png"
read -r mx my mw mh < <(m_box "$X_TMP/before-box.png" "$artefacts/mutter-06-message.png" black) ||
    r_fail "the message window holds no text"
r_check_message "$artefacts/mutter-06-message.png" $((mx - 10)) $((my - 10)) $((mw + 20)) $((mh + 20))

step "mutter: a click on the scene leaves the message window on top"
r_on_top_after_click 900 650 "$artefacts/mutter-06-message.png" "$artefacts/mutter-07-after-click.png" \
    "$mx" "$my" "$mw" "$mh"

step "mutter: Return dismisses it: status 0"
xdotool key Return
r_end 0
r_serials_from_presses "$artefacts/mutter-play.trace"

echo "PASS"
