#!/usr/bin/env bash
# Plays the real Selka under weston, nested in a private Xvfb, in both of its modes: as a Wayland
# client (our own Wayland layer), and as an X client of weston's Xwayland. xdotool on the Xvfb
# drives weston's pointer and keyboard; screenshots of the Xvfb show what weston shows. They go to
# ARTEFACT_DIR (wayland-*.png, xwayland-*.png).
#
# Usage: wayland_test.sh SELKA_BINARY [ARTEFACT_DIR]
set -euo pipefail

selka=$(realpath "${1:?usage: wayland_test.sh SELKA_BINARY [ARTEFACT_DIR]}")
artefacts=$(realpath -m "${2:-$PWD/artefacts}")
mkdir -p "$artefacts"
rm -f "$artefacts"/wayland-*.png "$artefacts"/xwayland-*.png "$artefacts"/failure.png \
    "$artefacts"/weston.log
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/wayland/compositors.sh"

# weston's desktop shell keeps a panel of this height at the top of its 1024x768 output; a
# maximized window covers the rest.
panel=32
# Screen rectangles (x y w h) of the scene at 96 dpi, below the panel.
remark=(520 $((192 + panel)) 169 33) # Label1
hover=(208 $((424 + panel)) 193 25)  # Label3
board=(560 $((232 + panel)) 46 30)   # Image4
inventory=(536 $((456 + panel)) 105 25) # Label2
item=(8 16 86 54)                    # Image1 of the inventory, in its client area
back_color="#C0C0C0"
inventory_size="424 84"

step() { echo "--- $*"; }
selka_log=""
# Failures also keep the last screenshot taken, and show what Selka wrote.
fail() {
    [[ -f "$X_TMP/poll.png" ]] && cp "$X_TMP/poll.png" "$artefacts/failure.png"
    [[ -f "$X_TMP/weston.log" ]] && cp "$X_TMP/weston.log" "$artefacts/weston.log"
    local output=""
    [[ -n "$selka_log" ]] && output="; stderr: $(cat "$selka_log.err")"
    x_die "$*$output"
}
# w_count FILE X Y W H COLOR: how many pixels of the rectangle are exactly COLOR (any colour, black
# included).
w_count() {
    convert "$1" -crop "$4x$5+$2+$3" +repage -alpha off \( +clone -fill "$6" -colorize 100 \) \
        -compose difference -composite -colorspace gray -threshold 0 -negate \
        -format '%[fx:round(mean*w*h)]' info:
}
centre() { local -n r=$1; echo $((r[0] + r[2] / 2)) $((r[1] + r[3] / 2)); }

# A press within the double-click time (ui/click_counter.h) of the last one counts as its second
# half: the next click waits a little longer than that.
last_press_ns=0
click_at() { # click_at X Y [CLICKS]
    local left_ms=$((550 - ($(date +%s%N) - last_press_ns) / 1000000))
    ((left_ms <= 0)) || sleep "$(awk -v ms=$left_ms 'BEGIN { print ms / 1000 }')"
    xdotool mousemove "$1" "$2"
    sleep 0.05 # weston passes the motion on before the press
    if [[ "${3:-1}" == 2 ]]; then
        xdotool click --repeat 2 --delay 80 1
    else
        xdotool click 1
    fi
    last_press_ns=$(date +%s%N)
}

# w_start [WIDTH HEIGHT SCALE]: Xvfb and weston with an output of WIDTH x HEIGHT logical pixels
# (1024x768) at SCALE (1), its panel PANEL pixels of the screen high. The Xvfb is taller than
# weston's window, so that the pointer can enter it: weston's x11 backend places its pointer where
# the X pointer entered, then moves it by each motion's difference.
w_start() {
    local width=${1:-1024} height=${2:-768} scale=${3:-1}
    X_TMP=$(mktemp -d /tmp/selka-wayland.XXXXXX)
    trap x_stop EXIT
    panel=$((32 * scale))
    Xvfb -displayfd 3 -screen 0 $((width * scale))x$((height * scale + 32))x24 -dpi 96 -nolisten tcp 3>"$X_TMP/display" \
        >"$X_TMP/xvfb.log" 2>&1 &
    X_PIDS+=($!)
    x_wait 10 test -s "$X_TMP/display" || x_die "Xvfb did not start: $(cat "$X_TMP/xvfb.log")"
    export DISPLAY=":$(head -n1 "$X_TMP/display")"
    export XDG_RUNTIME_DIR="$X_TMP/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    setsid weston --no-config --backend=x11-backend.so --width="$width" --height="$height" \
        --scale="$scale" --xwayland \
        --socket=wayland-selka --idle-time=0 --log="$X_TMP/weston.log" >"$X_TMP/weston.out" 2>&1 &
    X_PIDS+=($!)
    x_wait 10 test -S "$XDG_RUNTIME_DIR/wayland-selka" ||
        x_die "weston did not start: $(cat "$X_TMP/weston.log" "$X_TMP/weston.out")"
    x_wait 10 grep -q "xserver listening on display" "$X_TMP/weston.log" ||
        x_die "weston started no Xwayland: $(cat "$X_TMP/weston.log")"
    XWAYLAND_DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$X_TMP/weston.log")
    # The panel is drawn once the shell runs: its middle is then no longer black.
    x_wait 10 eval '(($(x_shot "$X_TMP/poll.png"; w_count "$X_TMP/poll.png" 100 0 800 $panel black) < 800 * panel / 2))' ||
        x_die "weston's panel did not appear"
    xdotool mousemove 512 $((height * scale + 16))
    sleep 0.05
    xdotool mousemove 512 $((height * scale / 2))
}

# w_changed_box A B [COLOR [TOP]]: "x y w h" of the box round every pixel that differs between two
# screenshots (the labels of the scene left out, as they change with the pointer), or only those
# that are COLOR in B, from row TOP down; fails if none.
w_changed_box() {
    local top=()
    (("${4:-0}" > 0)) && top=(0 0 2048 "$4")
    c_changed_box "$1" "$2" "${3:-}" "${top[@]}" "${remark[@]}" "${hover[@]}"
}

# How many pixels of the inventory's item rectangle are not the back colour.
item_pixels() {
    local file=$1 x=$2 y=$3 n
    n=$(x_count "$file" $((x + item[0])) $((y + item[1])) "${item[2]}" "${item[3]}" "$back_color")
    echo $((item[2] * item[3] - n))
}

# Under Xwayland the X server tells where a window is. Under Wayland only the screen does. So the
# Xwayland play, which runs first, notes the board's colour in the inventory, its size and where
# it lies in its client area (BOARD_COLOR, BOARD_SIZE, BOARD_AT), and the size of the message
# window (MESSAGE_SIZE); the Wayland play finds the windows by them.
BOARD_COLOR="" BOARD_SIZE=() BOARD_AT=() MESSAGE_SIZE=()

# w_find_board BEFORE AFTER: sets AREA to the inventory's client area, found by the board: the
# lowest thing of its colour that AFTER shows and BEFORE does not (the title bar of the frame
# Selka draws under weston shares the colour).
w_find_board() {
    local box=()
    AREA=()
    read -r -a box < <(w_changed_box "$1" "$2" "$BOARD_COLOR") || return 1
    read -r -a box < <(w_changed_box "$1" "$2" "$BOARD_COLOR" $((box[1] + box[3] - BOARD_SIZE[1]))) ||
        return 1
    AREA=($((box[0] - BOARD_AT[0])) $((box[1] - BOARD_AT[1])) $inventory_size)
}

# w_window MODE TITLE BEFORE NAME: waits for the window titled TITLE to come on screen; sets AREA
# to its client area (x y w h), under Wayland to the box round what changed from the screenshot
# BEFORE (for the inventory, its client area found by the board); keeps the screenshot as NAME.
w_window() {
    local mode=$1 title=$2 before=$3 name=$4 id box=() color=""
    AREA=()
    if [[ $mode == xwayland ]]; then
        x_wait 5 eval 'id=$(DISPLAY=$XWAYLAND_DISPLAY x_find_window "$title")' ||
            fail "no window titled $title"
        sleep 0.3
        read -r -a AREA < <(DISPLAY=$XWAYLAND_DISPLAY x_geometry "$id") || true
    else
        [[ $title == Inventory ]] && color=$BOARD_COLOR
        x_wait 5 eval 'x_shot "$X_TMP/poll.png"; w_changed_box "$before" "$X_TMP/poll.png" "$color" >/dev/null' ||
            fail "no window came on screen for $title"
        sleep 0.3 # the compositor may show it before its first frame
        x_shot "$X_TMP/poll.png"
        read -r -a box < <(w_changed_box "$before" "$X_TMP/poll.png" "$color") || true
        ((${#box[@]} == 4)) || fail "$title went away"
        if [[ $title == Inventory ]]; then
            w_find_board "$before" "$X_TMP/poll.png" || fail "the board is not in the inventory"
        else
            AREA=("${box[@]}")
        fi
    fi
    ((${#AREA[@]} == 4)) || fail "no client area found for $title"
    x_shot "$artefacts/$mode-$name.png"
}

# w_start_selka MODE: starts Selka; waits until the scene covers the screen below the panel.
w_start_selka() {
    local mode=$1
    # The pointer goes to the panel, where its picture is in no rectangle looked at; weston may
    # still show the windows of the last run for a moment, which must not be taken for this one's.
    xdotool mousemove 512 $((panel / 2))
    x_wait 10 eval '(($(x_shot "$X_TMP/poll.png"; x_count "$X_TMP/poll.png" 640 $panel 384 $((768 - panel)) "$back_color") == 0))' ||
        fail "weston still shows the windows of the last run"
    # A background job of a script starts with SIGINT ignored, and Selka leaves it so.
    if [[ $mode == wayland ]]; then
        x_launch "$X_TMP/selka-$mode" env --default-signal=INT -u DISPLAY \
            WAYLAND_DISPLAY=wayland-selka "$selka"
    else
        x_launch "$X_TMP/selka-$mode" env --default-signal=INT -u WAYLAND_DISPLAY \
            DISPLAY="$XWAYLAND_DISPLAY" "$selka"
    fi
    selka_log="$X_TMP/selka-$mode"
    # The back colour right of the picture and below it, the picture's own colours at the top
    # left: the scene is maximized and painted.
    x_wait 5 eval '((
    $(x_shot "$X_TMP/start.png"; x_count "$X_TMP/start.png" 640 $panel 384 $((768 - panel)) "$back_color") == 384 * (768 - panel)))' ||
        fail "the back colour does not fill the screen right of the picture ($mode)"
    (($(x_count "$X_TMP/start.png" 0 $((480 + panel)) 1024 $((288 - panel)) "$back_color") == 1024 * (288 - panel))) ||
        fail "the back colour does not fill the screen below the picture ($mode)"
    (($(x_count "$X_TMP/start.png" 0 $panel 640 480 "$back_color") < 1000)) || fail "no picture drawn ($mode)"
    x_running || fail "Selka ended at start ($mode)"
}

# w_expect_end MODE STATUS: waits until Selka has ended; checks its status, and when it is 0 that
# Selka wrote nothing on stderr.
w_expect_end() { x_ended "$2" "$selka_log" || fail "$X_END_WHY ($1)"; }

# on_top_after_click MODE X Y W H TEXT: a click on the scene, away from the message window at
# X Y W H, leaves it on top: TEXT black pixels of its text still show there.
on_top_after_click() {
    local mode=$1 mx=$2 my=$3 mw=$4 mh=$5 text=$6 after
    click_at 100 $((panel + 100))
    sleep 0.5
    x_shot "$X_TMP/after-click.png"
    cp "$X_TMP/after-click.png" "$artefacts/$mode-05-after-click.png"
    after=$(w_count "$X_TMP/after-click.png" "$mx" "$my" "$mw" "$mh" black)
    ((after > text - 20 && after < text + 20)) ||
        fail "the message window is no longer on top after a click on the scene: $after black pixels, not $text"
}

# play MODE: the whole demo, from the start to the message window and the end.
play() {
    local mode=$1 bx by lx ly ix iy iw ih mx my mw mh
    step "$mode: start: the scene covers the screen below the panel"
    w_start_selka "$mode"
    cp "$X_TMP/start.png" "$artefacts/$mode-01-start.png"

    step "$mode: hover, click, double-click the board: the hover label, the remark, the pick-up"
    read -r bx by < <(centre board)
    xdotool mousemove "$bx" "$by"
    x_wait 3 eval '(($(x_shot "$X_TMP/poll.png"; x_count "$X_TMP/poll.png" "${hover[@]}" white) > 0))' ||
        fail "the hover label does not name the board"
    click_at "$bx" "$by"
    x_wait 3 eval '(($(x_shot "$X_TMP/poll.png"; x_count "$X_TMP/poll.png" "${remark[@]}" white) > 0))' ||
        fail "no remark after a click on the board"
    cp "$X_TMP/poll.png" "$artefacts/$mode-02-remark.png"
    click_at "$bx" "$by" 2
    x_wait 3 eval '(($(x_shot "$X_TMP/poll.png"; x_differ "$X_TMP/start.png" "$X_TMP/poll.png" "${board[@]}") > 300))' ||
        fail "the board is still in the scene"

    step "$mode: click Inventory: the inventory window, a normal window, with the board"
    read -r lx ly < <(centre inventory)
    xdotool mousemove "$lx" "$ly"
    sleep 0.3
    x_shot "$X_TMP/before-inventory.png"
    click_at "$lx" "$ly"
    w_window "$mode" Inventory "$X_TMP/before-inventory.png" 03-inventory
    read -r ix iy iw ih <<<"${AREA[*]}"
    [[ "$iw $ih" == "$inventory_size" ]] || fail "the inventory's client area is ${iw}x$ih at $ix,$iy"
    x_shot "$X_TMP/inventory.png"
    (($(item_pixels "$X_TMP/inventory.png" "$ix" "$iy") > 1000)) || fail "the board is not in the inventory"
    (($(x_count "$X_TMP/inventory.png" $((ix + 100)) "$iy" $((iw - 100)) "$ih" "$back_color") == (iw - 100) * ih)) ||
        fail "the inventory's client area at $ix,$iy is not the back colour right of the board"
    # A frame, weston's under Xwayland, Selka's own under Wayland: a title bar above the client area.
    (($(x_count "$X_TMP/inventory.png" "$ix" $((iy - 10)) "$iw" 10 "$back_color") < iw * 10 / 2)) ||
        fail "the inventory has no title bar above $ix,$iy"
    if [[ $mode == wayland ]]; then
        step "wayland: dragged by the title bar of its frame, the inventory moves"
        local tx=$((ix + iw / 3)) ty=$((iy - 10)) d
        xdotool mousemove "$tx" "$ty"
        sleep 0.05
        xdotool mousedown 1
        sleep 0.05
        for d in 20 40 60 80 100; do
            xdotool mousemove $((tx + d)) $((ty + d * 6 / 10))
            sleep 0.03
        done
        xdotool mouseup 1
        sleep 0.3
        x_shot "$X_TMP/moved.png"
        w_find_board "$X_TMP/before-inventory.png" "$X_TMP/moved.png" || fail "the inventory went away in the move"
        [[ "${AREA[0]} ${AREA[1]}" == "$((ix + 100)) $((iy + 60))" ]] ||
            fail "the inventory moved to ${AREA[0]},${AREA[1]}, not to $((ix + 100)),$((iy + 60))"
        read -r ix iy iw ih <<<"${AREA[*]}"
        cp "$X_TMP/moved.png" "$artefacts/wayland-03-moved.png"
    else
        local board
        BOARD_COLOR=$(convert "$X_TMP/inventory.png" -crop "${item[2]}x${item[3]}+$((ix + item[0]))+$((iy + item[1]))" \
            +repage -depth 8 -format %c histogram:info:- | sort -rn | awk -v c="$back_color" '$3 != c { print $3; exit }')
        # The box round the board's colour in the item's rectangle.
        board=$(convert "$X_TMP/inventory.png" -crop "${item[2]}x${item[3]}+$((ix + item[0]))+$((iy + item[1]))" \
            +repage -fill black +opaque "$BOARD_COLOR" -fill white -opaque "$BOARD_COLOR" -format '%@' info:)
        [[ "$board" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] ||
            fail "the board's colour $BOARD_COLOR is not in the inventory"
        BOARD_AT=($((item[0] + BASH_REMATCH[3])) $((item[1] + BASH_REMATCH[4])))
        BOARD_SIZE=("${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}")
    fi

    step "$mode: click the board in the inventory: the ride, then the message window"
    click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
    sleep 1.2
    x_shot "$artefacts/$mode-04-ride.png"
    # Both pictures have left the scene by 2.2 s; the message comes at about 5.1 s.
    sleep 3
    x_shot "$X_TMP/before-box.png"
    w_window "$mode" Selka "$X_TMP/before-box.png" 05-message
    read -r mx my mw mh <<<"${AREA[*]}"
    x_shot "$X_TMP/box.png"
    local text
    text=$(w_count "$X_TMP/box.png" "$mx" "$my" "$mw" "$mh" black)
    ((text > 100 && text < mw * mh / 4)) || fail "the message window holds no text, or is black: $text black pixels"
    if [[ $mode == xwayland ]]; then
        (($(x_count "$X_TMP/box.png" "$mx" "$my" "$mw" "$mh" "$back_color") > mw * mh * 3 / 4)) ||
            fail "the message window is not painted: ${mw}x$mh at $mx,$my"
        MESSAGE_SIZE=("$mw" "$mh")
    elif ((mw > MESSAGE_SIZE[0] + 8 || mh > MESSAGE_SIZE[1] + 27)); then
        # weston places and stacks windows as it likes, and now and then restacks the inventory
        # when the message window maps, so more than the window and its frame (4 pixels round it
        # and a title bar of 19) may change: say so, as the text was found all the same.
        echo "note: ${mw}x$mh changed at $mx,$my, more than the message window"
    fi

    # Through Xwayland weston's window manager lets the scene, once clicked, cover the message
    # window and the inventory alike, whatever the program asks: looked at under Wayland only.
    if [[ $mode == wayland ]]; then
        step "$mode: a click on the scene leaves the message window on top"
        on_top_after_click "$mode" "$mx" "$my" "$mw" "$mh" "$text"
    fi

    step "$mode: Return dismisses it: the program ends with status 0"
    xdotool key Return
    w_expect_end "$mode" 0
}

# quit_signals MODE: SIGTERM, SIGINT and SIGHUP end the idle program at once.
quit_signals() {
    local mode=$1 signal start_ns ms
    step "$mode: SIGTERM, SIGINT and SIGHUP end the program while it idles"
    for signal in TERM INT HUP; do
        w_start_selka "$mode"
        sleep 0.3 # nothing moves: the program waits with no instant due
        start_ns=$(date +%s%N)
        kill -"$signal" "$X_PID"
        for _ in $(seq 100); do x_running || break; sleep 0.005; done
        ms=$((($(date +%s%N) - start_ns) / 1000000))
        w_expect_end "$mode SIG$signal" 0
        ((ms < 500)) || fail "SIG$signal took $ms ms to end the program"
    done
}

w_start
echo "Xvfb $DISPLAY, weston wayland-selka with Xwayland $XWAYLAND_DISPLAY; artefacts in $artefacts"
play xwayland
quit_signals xwayland
play wayland
quit_signals wayland

# w_open_inventory SHOT: a new native run in which the board is taken and the inventory opened;
# AREA is then its client area, and the screenshot keeps the name SHOT.
w_open_inventory() {
    w_start_selka wayland
    read -r bx by < <(centre board)
    click_at "$bx" "$by" 2
    sleep 0.3
    x_shot "$X_TMP/before-inventory.png"
    click_at $(centre inventory)
    w_window wayland Inventory "$X_TMP/before-inventory.png" "$1"
}

step "wayland: the close button of the inventory's frame closes it, and the scene stays"
w_open_inventory 07-close
read -r ix iy iw _ <<<"${AREA[*]}"
# The close button is at the right end of the title bar, 10 pixels above the client area.
click_at $((ix + iw - 10)) $((iy - 10))
x_wait 3 eval '! { x_shot "$X_TMP/poll.png"; w_changed_box "$X_TMP/before-inventory.png" "$X_TMP/poll.png" "$BOARD_COLOR" >/dev/null; }' ||
    fail "the inventory is still on screen after a click on its close button"
cp "$X_TMP/poll.png" "$artefacts/wayland-08-closed.png"
sleep 0.3
x_running || fail "Selka ended when the inventory was closed with the scene shown"
kill -TERM "$X_PID"
w_expect_end "SIGTERM after closing the inventory" 0

step "wayland: the compositor going away during the ride: one line, status 1"
w_open_inventory 06-lost
read -r ix iy _ <<<"${AREA[*]}"
click_at $((ix + item[0] + item[2] / 2)) $((iy + item[1] + item[3] / 2))
sleep 1
start_ns=$(date +%s%N)
# weston; x_stop ends its Xwayland and shell.
{ kill -KILL "${X_PIDS[1]}" && wait "${X_PIDS[1]}"; } 2>/dev/null || true
for _ in $(seq 200); do x_running || break; sleep 0.005; done
ms=$((($(date +%s%N) - start_ns) / 1000000))
w_expect_end "lost compositor" 1
((ms < 100)) || fail "the program took $ms ms to end after the compositor went away"
echo "ended $ms ms after the compositor went away"
[[ "$(cat "$selka_log.err")" == "Selka: lost the connection to the display" ]] ||
    fail "not the one line about the lost display"

# w_scene_at SCALE WIDTH NAME: starts Selka; waits until the scene's picture shows drawn at SCALE
# on an output WIDTH pixels wide: the picture at the top left below the panel, the back colour
# right of it; keeps the screenshot as NAME; stops Selka.
w_scene_at() {
    local s=$1 width=$2 name=$3 right
    right=$((width - 640 * s))
    x_launch "$X_TMP/selka-scaled" env --default-signal=INT -u DISPLAY WAYLAND_DISPLAY=wayland-selka "$selka"
    selka_log="$X_TMP/selka-scaled"
    x_wait 5 eval '(($(x_shot "$X_TMP/scaled.png"; x_count "$X_TMP/scaled.png" $((640 * s)) $panel $right $((480 * s)) "$back_color") == right * 480 * s))' ||
        fail "the scene is not drawn at scale $s: the back colour does not fill the output right of its picture"
    (($(x_count "$X_TMP/scaled.png" $((640 * s - 20)) $panel 20 $((480 * s)) "$back_color") < 100)) ||
        fail "the scene is not drawn at scale $s: the picture does not reach $((640 * s)) pixels across"
    cp "$X_TMP/scaled.png" "$artefacts/$name.png"
    kill -TERM "$X_PID"
    w_expect_end "SIGTERM at scale $s" 0
}

step "wayland: an output of 1280x800 pixels at scale 2: the scene's picture fits only at 1"
x_stop
w_start 640 400 2
w_scene_at 1 1280 wayland-09-scale2-small

step "wayland: an output of 2048x1536 pixels at scale 2: the scene at 2, its text set sharp"
x_stop
w_start 1024 768 2
w_scene_at 2 2048 wayland-10-scale2
# The "Inventory" label: text drawn for 192 dpi has edges between the pixels of a 2 x 2 square,
# where text of 96 dpi enlarged would have none; it differs from itself halved and doubled.
label=$(convert "$artefacts/wayland-10-scale2.png" -crop "210x50+1072+$((912 + panel))" +repage miff:- |
    convert - \( +clone -filter point -resize 50% -resize 200% \) -compose difference -composite \
        -colorspace gray -threshold 10% -format '%[fx:round(mean*w*h)]' info:)
((label > 100)) || fail "the labels are enlarged at scale 2, not set sharp: $label pixels differ from a doubled picture"

echo "PASS"
