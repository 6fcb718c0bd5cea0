#!/usr/bin/env bash
# Plays the real Selka as a native Wayland client under sway 1.7, nested in a private Xvfb and
# driven by xdotool, with the inventory floated by the window rule docs/desktops.md gives. Checks the
# whole road; that the inventory floats and the scene keeps its size; that the message window
# floats over the scene and stays on top after a click on it; that Inventory brings the
# inventory to the front after a click on the scene; that hovering back and forth makes at most
# one commit for each frame callback; both orders of closing the windows; that a second seat's
# pointer reaches the program; at output scale 2, that the labels are set sharp: pixel for pixel
# as on an X11 desktop at Xft.dpi 192; that the scene moved to a second output at scale 2 follows
# it there; and at scale 3, that the cursor is one sway takes without a complaint. Screenshots
# (grim) go to ARTEFACT_DIR/sway-*.png, the protocol traces (WAYLAND_DEBUG=1) to
# ARTEFACT_DIR/sway-*.trace.
#
# Usage: sway_test.sh SELKA_BINARY ARTEFACT_DIR
set -euo pipefail

usage="usage: sway_test.sh SELKA_BINARY ARTEFACT_DIR"
selka=$(realpath "${1:?$usage}")
artefacts=$(realpath -m "${2:?$usage}")
mkdir -p "$artefacts"
rm -f "$artefacts"/sway-*.png "$artefacts"/sway-*.trace
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../tests/x11/xsession.sh"
source "$here/../../../tests/wayland/compositors.sh"
source "$here/road.sh"
R_TRACE=1

# The rules docs/desktops.md gives sway's players: the inventory floats over the scene, and the scene,
# tiled like every window without a parent, loses the title bar sway gives tiled windows.
rules='for_window [app_id="io.github.selka.Selka" title="Inventory"] floating enable
for_window [app_id="io.github.selka.Selka" title="Form1"] border none'

# sway_placed TITLE: prints the window's content and whether it floats (as c_sway_window) once
# sway has placed it: the same twice, 100 ms apart; fails if it does not come within 5 s.
sway_placed() {
    local title=$1 last="" now=""
    x_wait 5 eval 'last=$now; sleep 0.1; now=$(c_sway_window "$title") && [[ "$now" == "$last" ]]' || return 1
    echo "$now"
}
# sway_find FILE: sets IX IY to the inventory's client area (FILE is not needed: sway tells).
sway_find() {
    local inv
    read -r -a inv < <(sway_placed Inventory) || return 1
    IX=${inv[0]} IY=${inv[1]}
}
# sway_scene: sets SCENE to the scene's content (x y w h floating).
sway_scene() { read -r -a SCENE < <(sway_placed Form1) || r_fail "no scene window, or sway does not stop placing it"; }

step "sway 1024x768: the whole road"
c_start sway 1024 768 1 "$rules"
r_start sway-play
sway_scene
read -r ox oy sw sh _ <<<"${SCENE[*]}"
[[ "$ox $oy $sw $sh" == "0 0 1024 768" ]] ||
    r_fail "the scene covers $sw x $sh at $ox,$oy, not the whole output"
r_one_thread
r_check_scene "$ox" "$oy" "$sw" "$sh" 1
cp "$X_TMP/start.png" "$artefacts/sway-01-start.png"
r_pick_up "$ox" "$oy" 1 "$artefacts/sway-02-remark.png"

step "sway: click Inventory: the inventory floats over the scene, which keeps its size"
r_click_scene "$ox" "$oy" 1 inventory_label
read -r -a INV < <(sway_placed Inventory) || r_fail "no inventory window"
read -r ix iy iw ih ifloat <<<"${INV[*]}"
c_shot "$artefacts/sway-03-inventory.png"
[[ "$iw $ih" == "424 84" ]] || r_fail "the inventory's client area is ${iw}x$ih"
((ifloat == 1)) || r_fail "the inventory is tiled, not floated by the window rule"
[[ "$(c_sway_window Form1)" == "$ox $oy $sw $sh 0" ]] ||
    r_fail "the scene changed to $(c_sway_window Form1) when the inventory opened"
x_wait 2 eval '(($(c_shot "$X_TMP/poll.png"; r_item_pixels "$X_TMP/poll.png" "$ix" "$iy" 1) > 1000))' ||
    r_fail "the board is not in the inventory"

step "sway: click the scene, then Inventory: the inventory in front with the board"
IX=$ix IY=$iy
r_bring_back sway-03a "$ox" "$oy" 900 650 sway_find 0
ix=$IX iy=$IY

step "sway: click the board in the inventory: the ride, then the message window over the scene"
r_click_item "$ix" "$iy" 1
sleep 1.2
c_shot "$artefacts/sway-04-ride.png"
x_wait 5 c_sway_window Selka >/dev/null || r_fail "no message window"
read -r -a BOX < <(sway_placed Selka) || r_fail "sway does not stop placing the message window"
read -r mx my mw mh mfloat <<<"${BOX[*]}"
((mfloat == 1)) || r_fail "the message window is tiled"
c_shot "$artefacts/sway-05-message.png"
r_check_message "$artefacts/sway-05-message.png" "$mx" "$my" "$mw" "$mh"

step "sway: a click on the scene leaves the message window on top"
r_on_top_after_click $((ox + 60)) $((oy + 60)) "$artefacts/sway-05-message.png" \
    "$artefacts/sway-06-after-click.png" "$mx" "$my" "$mw" "$mh"
[[ "$(c_sway_window Selka)" == "${BOX[*]}" ]] || r_fail "the message window moved or went"

step "sway: Return dismisses it: status 0"
xdotool key Return
r_end 0
r_serials_from_presses "$artefacts/sway-play.trace"

step "sway: hovering back and forth: at most one commit for each frame callback"
water=(300 300 10 10) # Image2, off the hover label
r_start sway-hover
sway_scene
read -r ox oy sw sh _ <<<"${SCENE[*]}"
r_check_scene "$ox" "$oy" "$sw" "$sh" 1
moves=()
for _ in $(seq 150); do
    moves+=(mousemove $(r_at "$ox" "$oy" 1 board) mousemove $(r_at "$ox" "$oy" 1 water))
done
xdotool "${moves[@]}"
sleep 0.5
c_shot "$artefacts/sway-hover.png"
kill -TERM "$X_PID"
r_end 0
echo "$(grep -c 'wl_pointer@[0-9]*\.motion(' "$artefacts/sway-hover.trace") pointer motions"
awk -f "$here/paced.awk" "$artefacts/sway-hover.trace" || r_fail "drawing while hovering is not paced by frame callbacks"

# sway_close FIRST SECOND: a new run with the inventory open; the window titled FIRST is closed
# and the program goes on, then SECOND: the program ends with its last window.
sway_close() {
    local sway_first=$1 sway_second=$2
    step "sway: close $sway_first, then $sway_second: the program ends with the last window"
    r_start "sway-close-$sway_first"
    sway_scene
    read -r ox oy sw sh _ <<<"${SCENE[*]}"
    r_check_scene "$ox" "$oy" "$sw" "$sh" 1
    r_click_scene "$ox" "$oy" 1 inventory_label
    x_wait 5 c_sway_window Inventory >/dev/null || r_fail "no inventory window"
    c_swaymsg "[title=\"^$sway_first\$\"] kill" >/dev/null
    x_wait 3 eval '! c_sway_window "$sway_first" >/dev/null' || r_fail "$sway_first did not close"
    x_running || r_fail "closing $sway_first ended the program while $sway_second was open"
    c_swaymsg "[title=\"^$sway_second\$\"] kill" >/dev/null
    r_end 0
}
sway_close Inventory Form1
sway_close Form1 Inventory
x_stop

step "sway with every input device on a second seat: its pointer reaches the program"
c_start sway 1024 768 1 "$rules
seat seat1 attach *"
r_start sway-seat1
sway_scene
read -r ox oy sw sh _ <<<"${SCENE[*]}"
r_check_scene "$ox" "$oy" "$sw" "$sh" 1
c_swaymsg -t get_seats | jq -e 'map(select(.name == "seat1" and (.devices | length) > 0)) | length == 1' >/dev/null ||
    r_fail "sway did not put the devices on seat1"
r_hover_board "$ox" "$oy" 1 "$artefacts/sway-seat1-hover.png"
r_click_scene "$ox" "$oy" 1 board
x_wait 3 eval '(($(c_shot "$X_TMP/poll.png"; c_count "$X_TMP/poll.png" $((ox + remark[0])) $((oy + remark[1])) ${remark[2]} ${remark[3]} white) > 0))' ||
    r_fail "no remark after a click of the second seat on the board"
cp "$X_TMP/poll.png" "$artefacts/sway-seat1-remark.png"
kill -TERM "$X_PID"
r_end 0
x_stop

step "X11 at Xft.dpi 192: the reference for sharp labels"
C_KIND=x11
X_XFT_DPI=192 X_SCREEN=1600x1200x24 x_start
x_launch "$X_TMP/selka-x11" env -u WAYLAND_DISPLAY "${C_SELKA:-$selka}"
selka_log="$X_TMP/selka-x11"
x_wait 5 x_window_id Form1 >/dev/null || r_fail "no scene on X11"
r_hover_board 0 0 2 "$X_TMP/x11-hover.png"
cp "$X_TMP/x11-hover.png" "$artefacts/sway-x11-192dpi.png"
kill -TERM "$X_PID"
r_end 0
x_stop

step "sway at scale 2: the scene at scale 2, its labels as sharp as on X11 at 192 dpi"
c_start sway 1600 1200 2 "$rules"
r_start sway-scale2
sway_scene
read -r ox oy sw sh _ <<<"${SCENE[*]}"
r_hover_board "$ox" "$oy" 2 "$X_TMP/hover.png"
cp "$X_TMP/hover.png" "$artefacts/sway-scale2.png"
sharp=1
for label in hover inventory_label remark; do
    n=$(r_label_diff "$artefacts/sway-x11-192dpi.png" 0 0 "$X_TMP/hover.png" "$ox" "$oy" 2 $label)
    echo "$label: $n pixels differ from X11 at 192 dpi"
    [[ "$n" == 0 ]] || sharp=0
done
((sharp)) || r_fail "the labels at scale 2 are not as on X11 at 192 dpi"
[[ "$ox $oy" == "0 0" ]] || r_fail "the scene is at $ox,$oy"
kill -TERM "$X_PID"
r_end 0
x_stop

# sway_output_of TITLE: the output that the window titled TITLE is on.
sway_output_of() {
    c_swaymsg -t get_tree | jq -r --arg t "$1" '.nodes[]
        | select(any(recurse(.nodes[]?, .floating_nodes[]?); .name == $t and .pid != null)) | .name'
}

step "sway with a second output at scale 2: the scene moved there is drawn at 2, and whole"
# Both outputs are 1600 x 1200 pixels; X11-2, on top in the Xvfb, has the pointer.
C_OUTPUTS=2 c_start sway 1600 1200 1 "$rules
output X11-2 mode 1600x1200 scale 2 position 1600 0"
c_swaymsg focus output X11-1 >/dev/null
selka_log="$X_TMP/selka-sway-second-output"
c_launch "$selka_log" native env WAYLAND_DEBUG=client "$selka"
C_GRIM_OUTPUT=X11-1
sway_scene
[[ "$(sway_output_of Form1)" == X11-1 ]] || r_fail "the scene opened on $(sway_output_of Form1), not X11-1"
r_check_scene 0 0 1600 1200 1
c_swaymsg '[title="^Form1$"] move container to output X11-2' >/dev/null
x_wait 5 eval '[[ "$(sway_output_of Form1)" == X11-2 ]]' || r_fail "sway did not move the scene"
C_GRIM_OUTPUT=X11-2
r_check_scene 0 0 1600 1200 2
r_hover_board 0 0 2 "$X_TMP/hover.png"
cp "$X_TMP/hover.png" "$artefacts/sway-second-output.png"
n=$(r_label_diff "$artefacts/sway-x11-192dpi.png" 0 0 "$X_TMP/hover.png" 0 0 2 picture)
echo "the picture with its labels: $n pixels differ from X11 at 192 dpi"
[[ "$n" == 0 ]] || r_fail "the scene on the output at scale 2 is not drawn as on X11 at 192 dpi"
kill -TERM "$X_PID"
x_wait 5 eval '! x_running' || r_fail "Selka did not end on SIGTERM"
cp "$selka_log.err" "$artefacts/sway-second-output.trace"
grep -v '^\[' "$artefacts/sway-second-output.trace" >"$selka_log.err" || true
r_end 0
x_stop
C_GRIM_OUTPUT=

step "sway at scale 3: the cursor over the program, and no client bug in sway's log"
C_SWAY_DEBUG=1 c_start sway 1920 1440 3 "$rules"
r_start sway-scale3
sway_scene
read -r ox oy sw sh _ <<<"${SCENE[*]}"
xdotool mousemove 300 300
sleep 0.2
xdotool mousemove 600 600
sleep 0.3
grep -q -E 'wl_pointer@[0-9]+[.]set_cursor' "$selka_log.err" || r_fail "the program set no cursor"
kill -TERM "$X_PID"
r_end 0
! grep -i 'client bug' "$X_TMP/compositor.log" || r_fail "sway logs a client bug"

echo "PASS"
