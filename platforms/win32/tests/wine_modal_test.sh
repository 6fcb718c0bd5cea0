#!/usr/bin/env bash
# Plays the real Selka.exe in a Wine virtual desktop, where Wine draws the windows' frames and
# runs the system's modal loops itself (a drag of the title bar, the system menu), and checks
# that the program goes on by the clock inside them and ends as it should. Screenshots go to
# ARTEFACT_DIR.
#
# Usage: wine_modal_test.sh WINE_RUN SELKA_EXE [ARTEFACT_DIR]
set -euo pipefail

wine_run=$(realpath "${1:?usage: wine_modal_test.sh WINE_RUN SELKA_EXE [ARTEFACT_DIR]}")
selka_exe=$(realpath "${2:?usage: wine_modal_test.sh WINE_RUN SELKA_EXE [ARTEFACT_DIR]}")
artefacts=$(realpath -m "${3:-$PWD/artefacts}")
mkdir -p "$artefacts"
rm -f "$artefacts"/wine-modal-*.png
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine_desktop.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/scene_play.sh"
poll_shot() { x_shot "$X_TMP/poll.png"; }
keep() { cp "$X_TMP/poll.png" "$artefacts/wine-modal-$1.png"; }
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

# Wine runs a program in a virtual desktop of its own by the program's file name: a copy of
# Selka.exe under another name gets one, and Selka.exe itself is left as it is for the other
# tests of the prefix.
wine_start_services "$wine_run"
"$wine_run" reg add 'HKCU\Software\Wine\AppDefaults\SelkaDesktop.exe\Explorer' /v Desktop \
    /d selka /f </dev/null >/dev/null 2>&1
"$wine_run" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v selka /d 1024x768 /f \
    </dev/null >/dev/null 2>&1
x_start --no-wm
selka="$X_TMP/SelkaDesktop.exe"
cp "$selka_exe" "$selka"
echo "display $DISPLAY, artefacts in $artefacts"

# In the virtual desktop every window of Wine's is a child X window of the desktop's, named by
# its title, at its place with its frame: prints "x y w h" of the one titled $1 that is larger
# than 1 x 1 (the program's hidden owner window is titled "Selka" too); fails if none.
desktop_window() {
    xwininfo -root -tree | awk -v t="\"$1\":" '$2 == t {
        split($(NF - 1), a, /[x+]/); if (a[1] > 1 && a[2] > 1) { print a[3], a[4], a[1], a[2]; found = 1; exit } }
        END { exit !found }'
}

start_selka() { # start_selka NAME [console]
    if [[ "${2:-}" == console ]]; then
        # Wine turns SIGINT into Ctrl+C for the processes of a console. A program inherits its
        # desktop from the one that starts it, so the console's is started in the virtual
        # desktop; its status is not handed on.
        x_launch "$X_TMP/selka-$1" "$wine_run" explorer /desktop=selka,1024x768 cmd /c "Z:${selka//\//\\}"
    else
        x_launch "$X_TMP/selka-$1" "$wine_run" "$selka"
    fi
    selka_log="$X_TMP/selka-$1"
    x_wait 10 desktop_window Form1 >/dev/null || fail "no scene in the virtual desktop ($1)"
    x_wait 3 eval '(($(poll_shot; x_count "$X_TMP/poll.png" 640 0 384 768 "#F5F5F5") == 384 * 768))' ||
        fail "the scene is not painted ($1)"
    cp "$X_TMP/poll.png" "$X_TMP/start.png"
    selka_pid=$(wine_process "$wine_run" "$selka") || fail "no Selka process ($1)"
}

# Picks the board up and opens the inventory; sets inv (x y w h of its frame) and the centre of
# its board (item_x item_y) and of its title bar (title_x title_y).
open_inventory() {
    read -r bx by < <(centre board)
    click_at "$bx" "$by" 2
    sleep 0.3
    read -r lx ly < <(centre inventory)
    click_at "$lx" "$ly"
    x_wait 3 desktop_window Inventory >/dev/null || fail "no inventory ($1)"
    read -r -a inv < <(desktop_window Inventory)
    # The frame's border and title bar are above the client area, whose size is 424 x 84.
    local top=$((inv[1] + inv[3] - 84 - (inv[2] - 424) / 2))
    item_x=$((inv[0] + (inv[2] - 424) / 2 + item[0] + item[2] / 2))
    item_y=$((top + item[1] + item[3] / 2))
    title_x=$((inv[0] + 100))
    title_y=$((inv[1] + (top - inv[1]) / 2 + 1))
    sleep 0.3
}

# Starts the ride; sets ride_start.
start_ride() {
    click_at "$item_x" "$item_y"
    ride_start=$(date +%s%N)
}

# Waits for the message window; sets box (x y w h) and box_after (ms since the ride began).
wait_for_message() {
    x_wait 9 desktop_window Selka >/dev/null || fail "no message window ($1)"
    box_after=$(ms_since "$ride_start")
    read -r -a box < <(desktop_window Selka)
    echo "message window after $box_after ms ($1)"
}

# The centre of the message window's OK button: centred across, its bottom 12 pixels above the
# client area's, which is the frame's border (3 or 4 pixels) above the window's; 23 pixels high.
click_ok() { click_at $((box[0] + box[2] / 2)) $((box[1] + box[3] - 4 - 12 - 11)); }

expect_exit_0() {
    x_ended 0 "$X_TMP/selka-$1" || x_die "$X_END_WHY ($1)"
    x_wait 3 eval '! desktop_window Form1 >/dev/null' || fail "the scene stayed ($1)"
}

want() { [[ -z "${WINE_MODAL_CASES:-}" || " $WINE_MODAL_CASES " == *" $1 "* ]]; }
if want menu; then
step "the system menu held open during the ride: the ride and the message go on by the clock"
start_selka menu
open_inventory menu
start_ride
sleep 0.6
xdotool key alt+space
sleep 0.9
poll_shot
keep 01-menu-open
cp "$X_TMP/poll.png" "$X_TMP/ride-a.png"
(($(x_differ "$X_TMP/start.png" "$X_TMP/poll.png" "${inv[0]}" $((inv[1] + inv[3])) 200 100) > 500)) ||
    fail "the system menu did not open under the inventory's title bar"
sleep 1
poll_shot
(($(x_differ "$X_TMP/ride-a.png" "$X_TMP/poll.png" 0 200 640 150) > 300)) ||
    fail "the ride stood still with the system menu open"
wait_for_message menu
((box_after >= 4900 && box_after <= 6000)) ||
    fail "the message window came after $box_after ms, not about 5100, with the menu open"
sleep 0.5
poll_shot
keep 02-menu-message
click_ok
expect_exit_0 menu
fi

drag_across() {
    start_selka "$1"
    open_inventory "$1"
    start_ride
    sleep 3.8
    xdotool mousemove "$title_x" "$title_y" mousedown 1
    local i seen=""
    for i in $(seq 1 30); do
        xdotool mousemove $((title_x - i * 4)) $((title_y - i * 2))
        sleep 0.06
        [[ -n "$seen" ]] || ! desktop_window Selka >/dev/null || seen=$(ms_since "$ride_start")
    done
    xdotool mouseup 1
    [[ -n "$seen" ]] || fail "no message window during the drag ($1)"
    wait_for_message "$1"
    box_after=$seen
    echo "message window after $box_after ms, during the drag ($1)"
    ((box_after >= 4900 && box_after <= 6000)) ||
        fail "the message window came after $box_after ms, not about 5100, during a drag ($1)"
    sleep 0.3
    poll_shot
    local -a moved
    read -r -a moved < <(desktop_window Inventory)
    ((moved[0] < inv[0] && moved[1] < inv[1])) ||
        fail "the inventory was not dragged: ${inv[*]} then ${moved[*]} ($1)"
}
if want drag; then
step "the inventory dragged across the moment the message is due: OK dismisses it, then no CPU"
drag_across drag-ok
keep 03-dragged-message
before=$(x_proc_ticks "$selka_pid")
sleep 10
ticks=$(($(x_proc_ticks "$selka_pid") - before))
echo "message up for 10 s after the drag: Selka $ticks ticks"
((ticks <= 1)) || fail "Selka used $ticks ticks of CPU over 10 s with the message up"
click_ok
expect_exit_0 drag-ok

step "the same drag: Return dismisses it"
drag_across drag-return
xdotool key Return
expect_exit_0 drag-return
fi

if want ctrl-c; then
step "Ctrl+C with the system menu open: the program ends at once"
start_selka ctrl-c console
open_inventory ctrl-c
# The menu opens under the inventory's title bar.
menu_open() {
    (($(poll_shot; x_differ "$X_TMP/start.png" "$X_TMP/poll.png" "${inv[0]}" $((inv[1] + inv[3])) 200 100) > 500))
}
# During the ride, which the click on the board in the inventory starts and activates it for.
start_ride
sleep 0.6
# A click on the icon of its title bar.
click_at $((inv[0] + 12)) "$title_y"
x_wait 3 menu_open || fail "the system menu did not open for Ctrl+C"
keep 04-menu-before-ctrl-c
sigint_at=$(date +%s%N)
kill -INT "$selka_pid"
# The quit is taken at once inside the menu's loop; Wine may then wait up to 2 s for each window
# it takes off the screen, with no window manager here to answer it (about 1.5 s in all; without
# the quit seen inside that loop it never ended).
x_wait 5 eval '! kill -0 "$selka_pid" 2>/dev/null' || fail "Selka still runs 5 s after Ctrl+C with the menu open"
echo "ended $(ms_since "$sigint_at") ms after Ctrl+C"
expect_exit_0 ctrl-c
fi

wine_end_desktop "$wine_run"
echo "PASS"
