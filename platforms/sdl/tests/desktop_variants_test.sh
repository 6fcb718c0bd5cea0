#!/usr/bin/env bash
# The real Selka on desktops unlike the usual one, each on a private Xvfb display with openbox:
# a desktop scaled to 192 dpi (Xft.dpi), one scaled to 144 dpi on screens too small and large
# enough for scale 2, small screens of 640x480 and 800x600 (and these under xfwm4, whose frame is
# taller), and a font configuration that holds one unrelated face. Screenshots go to ARTEFACT_DIR.
#
# Usage: desktop_variants_test.sh SELKA_BINARY [ARTEFACT_DIR]
set -euo pipefail

selka=$(realpath "${1:?usage: desktop_variants_test.sh SELKA_BINARY [ARTEFACT_DIR]}")
artefacts=$(realpath -m "${2:-$PWD/artefacts}")/variants
mkdir -p "$artefacts"
rm -f "$artefacts"/*.png
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"

# Rectangles (x y w h) at 96 dpi.
labels=("520 192 169 33" "536 456 105 25" "208 424 193 25") # Label1, Label2, Label3
path_rows=(264 347)  # the rows the character and the board cross, the second one excluded
inventory_label=(588 468)
board=(583 247)
item=(51 43)         # in the inventory's client area

hover=(208 424 193 25) # Label3
inventory_rect=(536 456 105 25) # Label2
back_color="#C0C0C0"

step() { echo "--- $*"; }
fail() { x_die "$*; stderr: $(cat "$X_TMP/selka.err" 2>/dev/null)"; }

# start SCREEN SCALE [ENV...]: a new X session of that size, Selka in it, its scene on screen
# drawn at SCALE: the "Inventory" label, magenta, in its place at that scale, and nothing but the
# back colour right of the picture. With WORKAREA ("X, Y, W, H") the window manager's work area
# is that, as where a panel takes part of the screen. With WM=xfwm4, xfwm4 (with a frame taller
# than openbox's) manages the windows in place of openbox.
start() {
    local screen=$1 s=$2 width
    shift 2
    x_stop
    if [[ "${WM:-openbox}" == xfwm4 ]]; then
        X_SCREEN=$screen x_start --no-wm
        # xfwm4 reads its settings over D-Bus; without a session bus it still runs, on defaults.
        setsid dbus-run-session xfwm4 --compositor=off >"$X_TMP/xfwm4.log" 2>&1 &
        X_PIDS+=($!)
        x_wait 10 eval 'wmctrl -m 2>/dev/null | grep -q xfwm4' ||
            fail "xfwm4 did not start: $(cat "$X_TMP/xfwm4.log")"
        sleep 0.3
    else
        X_SCREEN=$screen x_start
    fi
    # openbox writes the work area again only when a panel comes or goes.
    [[ -z "${WORKAREA:-}" ]] || xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$WORKAREA"
    x_launch "$X_TMP/selka" env "$@" "$selka"
    x_wait 10 x_window_id Form1 >/dev/null || fail "no scene on $screen"
    x_wait 5 eval '(($(x_shot "$X_TMP/start.png"; x_count "$X_TMP/start.png" $((536 * s)) $((456 * s)) \
        $((105 * s)) $((25 * s)) "#FF00FF") > 100 * s * s))' ||
        fail "the scene was not painted at scale $s on $screen"
    width=${screen%%x*}
    ((width == 640 * s)) || (($(x_count "$X_TMP/start.png" $((640 * s)) 0 $((width - 640 * s)) $((480 * s)) "$back_color") ==
        (width - 640 * s) * 480 * s)) || fail "the picture is wider than 640 x $s on $screen"
}

# play_road SCALE NAME: takes the board, opens the inventory, rides, and dismisses the closing
# message with Return; the program ends with status 0. Screenshots NAME-inventory.png and
# NAME-message.png.
play_road() {
    local s=$1 name=$2 inv ix iy box
    xdotool mousemove $((board[0] * s)) $((board[1] * s)) click --repeat 2 --delay 80 1
    sleep 0.7
    xdotool mousemove $((inventory_label[0] * s)) $((inventory_label[1] * s)) click 1
    x_wait 5 x_window_id Inventory >/dev/null || fail "the inventory did not open ($name)"
    inv=$(x_window_id Inventory)
    sleep 0.3
    read -r ix iy _ _ < <(x_geometry "$inv")
    xdotool mousemove $((ix + item[0] * s)) $((iy + item[1] * s)) click 1
    sleep 0.3
    x_shot "$artefacts/$name-inventory.png"
    x_wait 8 x_window_id Selka >/dev/null || fail "no message window ($name)"
    box=$(x_window_id Selka)
    x_wait 2 eval '(($(x_focus) == box))' || fail "the message window has not the focus ($name)"
    sleep 0.2
    x_shot "$artefacts/$name-message.png"
    xdotool key Return
    x_ended 0 "$X_TMP/selka" || fail "$X_END_WHY ($name)"
}
finish() {
    kill -TERM "$X_PID"
    for _ in $(seq 100); do kill -0 "$X_PID" 2>/dev/null || break; sleep 0.02; done
    kill -0 "$X_PID" 2>/dev/null && fail "Selka did not end on SIGTERM"
    wait "$X_PID" || true
    x_forget "$X_PID"
}

step "at 192 dpi the scene is the 96 dpi scene with every pixel doubled, but for the text"
start 1024x768x24 1
xdotool mousemove "${board[@]}" click 1 # the hover label and the remark show text
sleep 0.5
x_shot "$artefacts/96dpi.png"
finish
X_XFT_DPI=192 start 2048x1536x24 2
xdotool mousemove $((board[0] * 2)) $((board[1] * 2)) click 1
sleep 0.5
x_shot "$artefacts/192dpi.png"
finish
convert "$artefacts/96dpi.png" -filter point -resize 200% "$X_TMP/doubled.png"
masks=()
for r in "${labels[@]}"; do
    read -r x y w h <<<"$r"
    masks+=($((x * 2)) $((y * 2)) $((w * 2)) $((h * 2)))
done
n=$(x_differ_outside "$X_TMP/doubled.png" "$artefacts/192dpi.png" "${masks[@]}")
((n == 0)) || fail "$n pixels outside the labels differ from the 96 dpi scene doubled"
# The text is there, drawn at the double size: the remark is white in its doubled rectangle.
(($(x_count "$artefacts/192dpi.png" 1040 384 338 66 white) > 200)) ||
    fail "no remark drawn at 192 dpi"

step "at 144 dpi a 1280x800 screen shows the scene at scale 1, and the road plays to the end"
X_XFT_DPI=144 start 1280x800x24 1
cp "$X_TMP/start.png" "$artefacts/144dpi-1280x800.png"
play_road 1 144dpi-1280x800
step "at 144 dpi a 1920x1080 screen shows it at scale 2"
X_XFT_DPI=144 start 1920x1080x24 2
cp "$X_TMP/start.png" "$artefacts/144dpi-1920x1080.png"
play_road 2 144dpi-1920x1080
step "at 192 dpi a 1280x1024 screen fits the scene at 2, but not with a panel that leaves 900 rows"
X_XFT_DPI=192 start 1280x1024x24 2
finish
X_XFT_DPI=192 WORKAREA="0, 30, 1280, 900" start 1280x1024x24 1
cp "$X_TMP/start.png" "$artefacts/192dpi-1280x1024-panel.png"
finish

# The frame must keep "Inventory" clear, or the label could not bring the inventory back.
for variant in 640x480x24 800x600x24 1024x768x24 xfwm4:1024x768x24 xfwm4:640x480x24; do
    screen=${variant#*:} wm=openbox
    [[ "$variant" == *:* ]] && wm=${variant%%:*}
    step "under $wm on a $screen screen the inventory opens off the ride's path and both labels"
    WM=$wm start "$screen" 1
    xdotool mousemove "${board[@]}" click --repeat 2 --delay 80 1
    sleep 0.7
    xdotool mousemove "${inventory_label[@]}" click 1
    x_wait 5 x_window_id Inventory >/dev/null || fail "the inventory did not open"
    inv=$(x_window_id Inventory)
    sleep 0.3
    read -r fx fy fw fh < <(x_frame "$inv")
    ((fy >= path_rows[1] || fy + fh <= path_rows[0])) ||
        fail "the inventory's frame (rows $fy to $((fy + fh))) covers the path"
    ((fy >= hover[1] + hover[3] || fy + fh <= hover[1] || fx >= hover[0] + hover[2] ||
        fx + fw <= hover[0])) || fail "the inventory's frame ($fx $fy $fw $fh) covers the hover label"
    ((fy >= inventory_rect[1] + inventory_rect[3] || fy + fh <= inventory_rect[1] ||
        fx >= inventory_rect[0] + inventory_rect[2] || fx + fw <= inventory_rect[0])) ||
        fail "the inventory's frame ($fx $fy $fw $fh) covers the \"Inventory\" label"
    read -r ix iy _ _ < <(x_geometry "$inv")
    xdotool mousemove $((ix + item[0])) $((iy + item[1])) click 1
    sleep 1.2
    x_shot "$artefacts/ride-$wm-${screen%x24}.png"
    # Pointed at in the inventory, the board is named in the hover label, in white.
    (($(x_count "$artefacts/ride-$wm-${screen%x24}.png" "${hover[@]}" white) > 50)) ||
        fail "the hover label does not show the board's name on $screen"
    # "Inventory" is on the screen as it was before the inventory opened.
    (($(x_count "$artefacts/ride-$wm-${screen%x24}.png" "${inventory_rect[@]}" "#FF00FF") ==
        $(x_count "$X_TMP/start.png" "${inventory_rect[@]}" "#FF00FF"))) ||
        fail "\"Inventory\" is not all on the screen under $wm on $screen"
    finish
done

step "with one unrelated face, the labels are drawn in it, the play works, and that is said"
fonts=$(mktemp -d /tmp/selka-fonts.XXXXXX)
ln -s /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf "$fonts/"
echo "<?xml version=\"1.0\"?><fontconfig><dir>$fonts</dir><cachedir>$fonts/cache</cachedir></fontconfig>" \
    >"$fonts/fonts.conf"
start 1024x768x24 1 FONTCONFIG_FILE="$fonts/fonts.conf"
xdotool mousemove "${inventory_label[@]}" click 1
x_wait 5 x_window_id Inventory >/dev/null || fail "the inventory did not open"
x_shot "$artefacts/one-face.png"
finish
rm -rf "$fonts"
expected='Selka: no font "MS Sans Serif" bold; DejaVu Serif stands in
Selka: no font "Arial" bold; DejaVu Serif stands in
Selka: no font "sans-serif"; DejaVu Serif stands in'
[[ "$(cat "$X_TMP/selka.err")" == "$expected" ]] || fail "not the lines about the stand-in"

echo "PASS"
