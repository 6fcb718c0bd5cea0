#!/usr/bin/env bash
# Plays the real Selka as a native Wayland client under KWin 5.27, nested in a private Xvfb and
# driven by xdotool: the whole road, with KWin's own frames; Inventory bringing the inventory to
# the front again after a click on the scene; the message window still on top after a click on
# the scene (KWin raises a clicked window over any other that is not its child); the scene kept
# off the task bar (KWin's own word on it, through its scripting); and, with Selka's desktop entry
# and icons installed, the program's icon on the inventory's title bar. Screenshots go to
# ARTEFACT_DIR/kwin-*.png, the protocol trace (WAYLAND_DEBUG=1) to ARTEFACT_DIR/kwin-*.trace.
#
# Usage: kwin_test.sh SELKA_BINARY ARTEFACT_DIR
set -euo pipefail

usage="usage: kwin_test.sh SELKA_BINARY ARTEFACT_DIR"
selka=$(realpath "${1:?$usage}")
artefacts=$(realpath -m "${2:?$usage}")
mkdir -p "$artefacts"
rm -f "$artefacts"/kwin-*.png "$artefacts"/kwin-*.trace
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../../tests/x11/xsession.sh"
source "$here/../../../tests/wayland/compositors.sh"
source "$here/road.sh"
R_TRACE=1

# The board's colour, and where the board's bounding box lies in the inventory's client area.
board_color="#000080"
board_at=(15 29)

# k_box BEFORE AFTER [COLOR]: the box round what changed, leaving out the scene's labels (they
# follow the pointer) and the pointer's picture where it clicked Inventory.
k_box() {
    c_changed_box "$1" "$2" "${3:-}" "${remark[@]}" "${hover[@]}" \
        "${inventory_label[0]}" "${inventory_label[1]}" $((inventory_label[2] + 32)) $((inventory_label[3] + 32))
}
# k_find FILE: sets IX IY to the inventory's client area, told by the board in it.
k_find() {
    local box
    read -r -a box < <(k_box "$X_TMP/before-inventory.png" "$1" "$board_color") || return 1
    IX=$((box[0] - board_at[0])) IY=$((box[1] - board_at[1]))
}

# k_windows: a line "TITLE SKIP_TASKBAR" (true or false) for each window KWin manages, from a
# script run in KWin itself, on its session bus.
k_windows() {
    local kwin bus id
    kwin=$(pgrep -f "^$X_TMP/kwin/kwin_wayland" | head -n1) || return 1
    bus=$(tr '\0' '\n' <"/proc/$kwin/environ" | sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p')
    cat >"$X_TMP/windows.js" <<'JS'
const windows = workspace.clientList();
for (let i = 0; i < windows.length; ++i)
    print("selka-window " + windows[i].caption + " " + windows[i].skipTaskbar);
JS
    local lines_before
    lines_before=$(wc -l <"$X_TMP/compositor.log")
    id=$(DBUS_SESSION_BUS_ADDRESS=$bus dbus-send --session --print-reply=literal --dest=org.kde.KWin \
        /Scripting org.kde.kwin.Scripting.loadScript string:"$X_TMP/windows.js" string:"selka-$RANDOM" |
        awk '{ print $2 }')
    [[ -n "$id" ]] || return 1
    DBUS_SESSION_BUS_ADDRESS=$bus dbus-send --session --print-reply --dest=org.kde.KWin \
        /Scripting org.kde.kwin.Scripting.start >/dev/null
    x_wait 3 eval 'tail -n +$((lines_before + 1)) "$X_TMP/compositor.log" | grep -q "selka-window "' || return 1
    tail -n +$((lines_before + 1)) "$X_TMP/compositor.log" | sed -n 's/.*selka-window //p'
}

step "KWin 1024x768: the whole road"
c_start kwin 1024 768
xdotool mousemove 1020 764 # off the scene's picture, in a corner no window opens on
sleep 0.1
r_start kwin-play
r_check_scene 0 0 1024 768 1
r_one_thread
cp "$X_TMP/start.png" "$artefacts/kwin-01-start.png"
r_pick_up 0 0 1 "$artefacts/kwin-02-remark.png"

step "KWin: click Inventory: the inventory with the board"
xdotool mousemove $(r_at 0 0 1 inventory_label)
sleep 0.3
c_shot "$X_TMP/before-inventory.png"
r_click_scene 0 0 1 inventory_label
box=()
x_wait 5 eval 'c_shot "$X_TMP/poll.png"; read -r -a box < <(k_box "$X_TMP/before-inventory.png" "$X_TMP/poll.png" "$board_color")' ||
    r_fail "no inventory with the board came on screen"
sleep 0.3 # KWin may show it before its first frame
c_shot "$artefacts/kwin-03-inventory.png"
read -r -a box < <(k_box "$X_TMP/before-inventory.png" "$artefacts/kwin-03-inventory.png" "$board_color") ||
    r_fail "the inventory went away"
ix=$((box[0] - board_at[0])) iy=$((box[1] - board_at[1]))
(($(r_item_pixels "$artefacts/kwin-03-inventory.png" "$ix" "$iy" 1) > 1000)) ||
    r_fail "the board is not in the inventory's item"

step "KWin: the scene has no task bar entry; the inventory has one"
windows=$(k_windows) || r_fail "KWin's script did not list its windows"
echo "$windows"
grep -qx "Form1 true" <<<"$windows" || r_fail "KWin lists the scene on the task bar"
grep -qx "Inventory false" <<<"$windows" || r_fail "KWin keeps the inventory off the task bar"

step "KWin: click the scene, then Inventory: the inventory in front again with the board"
IX=$ix IY=$iy
r_bring_back kwin-03a 0 0 900 650 k_find 1
ix=$IX iy=$IY

step "KWin: click the board in the inventory: the ride, then the message window"
r_click_item "$ix" "$iy" 1
sleep 1.2
c_shot "$artefacts/kwin-04-ride.png"
sleep 3 # the ride has left the scene by 2.2 s; the message comes at about 5.1 s
c_shot "$X_TMP/before-box.png"
# The inventory's frame changes when the message window takes the focus: what changed is looked
# for only outside the inventory's rows.
x_wait 5 eval 'c_shot "$X_TMP/poll.png"; k_box "$X_TMP/before-box.png" "$X_TMP/poll.png" >/dev/null' ||
    r_fail "no message window came on screen"
sleep 0.3
c_shot "$artefacts/kwin-05-message.png"
read -r mx my mw mh < <(k_box "$X_TMP/before-box.png" "$artefacts/kwin-05-message.png" black) ||
    r_fail "the message window holds no text"
# The text's box, widened to the window's back colour round it.
r_check_message "$artefacts/kwin-05-message.png" $((mx - 10)) $((my - 10)) $((mw + 20)) $((mh + 20))

step "KWin: a click on the scene leaves the message window on top"
r_on_top_after_click 60 60 "$artefacts/kwin-05-message.png" "$artefacts/kwin-06-after-click.png" \
    "$mx" "$my" "$mw" "$mh"

step "KWin: Return dismisses it: status 0"
xdotool key Return
r_end 0
r_serials_from_presses "$artefacts/kwin-play.trace"
x_stop

step "KWin, with the desktop entry and icons installed: the program's icon on the inventory's title bar"
# KWin finds the icon through the application id: the desktop entry of that name, and its Icon.
source_dir="$here/../../.."
data=$(mktemp -d /tmp/selka-kwin-data.XXXXXX)
install -D -m 644 "$source_dir/packaging/io.github.selka.Selka.desktop" \
    "$data/applications/io.github.selka.Selka.desktop"
for size in 16 32 48 64 128; do
    install -D -m 644 "$source_dir/assets/artwork/icons/selka-$size.png" \
        "$data/icons/hicolor/${size}x$size/apps/io.github.selka.Selka.png"
done
XDG_DATA_DIRS="$data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" c_start kwin 1024 768
trap 'x_stop; rm -rf "$data"' EXIT
xdotool mousemove 1020 764
sleep 0.1
r_start kwin-icon
r_check_scene 0 0 1024 768 1
xdotool mousemove $(r_at 0 0 1 inventory_label)
sleep 0.3
c_shot "$X_TMP/before-inventory.png"
r_click_scene 0 0 1 inventory_label
# The title bar: what changed in Breeze's title bar colour.
title_color="#EFF0F1"
bar=()
x_wait 5 eval 'c_shot "$X_TMP/poll.png"; read -r -a bar < <(k_box "$X_TMP/before-inventory.png" "$X_TMP/poll.png" "$title_color")' ||
    r_fail "no inventory title bar came on screen"
sleep 0.3
c_shot "$artefacts/kwin-07-icon.png"
n=$(c_count "$artefacts/kwin-07-icon.png" "${bar[@]}" "$board_color")
echo "the inventory's title bar at ${bar[*]}: $n pixels of the icon's title bar blue"
((n >= 10)) || r_fail "the inventory's title bar shows no icon of the program"
kill -TERM "$X_PID"
r_end 0

echo "PASS"
