# Helpers for driving real Wayland compositors from bash, each nested in a private Xvfb: weston
# (x11 backend), sway (wlroots' x11 backend, pixman renderer), KWin (--x11-display) and mutter
# (--nested, with no X11 of its own). Source tests/x11/xsession.sh
# first; x_stop (run on EXIT) ends the compositor and everything started here.
#
# After c_start: WAYLAND_DISPLAY and XDG_RUNTIME_DIR are exported, DISPLAY is the Xvfb (xdotool
# on it drives the compositor's pointer and keyboard), C_XWAYLAND is the compositor's Xwayland
# display, C_KIND is weston, sway, kwin or mutter, C_SCALE the output scale and C_W x C_H the output's size in
# pixels. Clients started with c_launch run as the user the compositor runs as.

C_KIND="" C_SCALE=1 C_W=0 C_H=0 C_XWAYLAND="" C_SELKA=""
# The command prefix that runs a program as the compositor's user (empty for weston, run as the
# caller).
C_AS=()

# c_die MESSAGE: like x_die, with the compositor's log.
c_die() {
    local log=""
    [[ -f "$X_TMP/compositor.log" ]] && log=$(tail -n 20 "$X_TMP/compositor.log")
    x_die "$*${log:+; compositor log: $log}"
}

# c_xvfb WIDTH HEIGHT: a private Xvfb taller than the compositor's window by 40 rows, so that the
# pointer can enter that window from below: weston's x11 backend places its pointer where the X
# pointer entered, then moves it by each motion's difference.
c_xvfb() {
    X_TMP=$(mktemp -d /tmp/selka-wayland.XXXXXX)
    chmod 711 "$X_TMP"
    trap x_stop EXIT
    Xvfb -displayfd 3 -screen 0 "$1x$(($2 + 40))x24" -dpi 96 -nolisten tcp -noreset \
        3>"$X_TMP/display" >"$X_TMP/xvfb.log" 2>&1 &
    X_PIDS+=($!)
    x_wait 10 test -s "$X_TMP/display" || x_die "Xvfb did not start: $(cat "$X_TMP/xvfb.log")"
    export DISPLAY=":$(head -n1 "$X_TMP/display")"
    export XDG_RUNTIME_DIR="$X_TMP/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export WAYLAND_DISPLAY=wayland-selka
}

# c_pointer_in: brings the X pointer into the compositor's window from below it.
c_pointer_in() {
    xdotool mousemove $((C_W / 2)) $((C_H + 30))
    sleep 0.05
    xdotool mousemove $((C_W / 2)) $((C_H / 2))
    sleep 0.05
}

# c_start weston|sway|kwin|mutter WIDTH HEIGHT [SCALE] [SWAY_CONFIG_LINES]: the compositor with
# one output of WIDTH x HEIGHT pixels at the integer SCALE (1) (under sway, C_OUTPUTS of them,
# X11-1 and on, all in the Xvfb's top left corner, the last on top), and Xwayland (not for KWin
# and mutter, which run under a session bus of their own; mutter at scale 1 only). sway refuses
# to run as root, so under root it runs as
# nobody, who then owns the runtime directory; its Xwayland serves only that user, so the clients
# run as nobody too: where nobody cannot run the program `selka` names, `selka` becomes a copy in
# the session's folder that nobody can run, and C_SELKA the program itself. The extra lines go
# into sway's configuration; with C_SWAY_DEBUG set, sway writes its debug log (where wlroots tells
# of a client's faults).
c_start() {
    C_KIND=$1 C_W=$2 C_H=$3 C_SCALE=${4:-1}
    c_xvfb "$C_W" "$C_H"
    case $C_KIND in
    weston)
        C_AS=()
        setsid weston --no-config ${C_WESTON_DEBUG:+--debug} --backend=x11-backend.so --width=$((C_W / C_SCALE)) \
            --height=$((C_H / C_SCALE)) --scale="$C_SCALE" --xwayland --socket="$WAYLAND_DISPLAY" \
            --idle-time=0 --log="$X_TMP/compositor.log" >"$X_TMP/weston.out" 2>&1 &
        X_PIDS+=($!)
        x_wait 10 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ||
            c_die "weston did not start: $(cat "$X_TMP/weston.out")"
        x_wait 10 grep -q "xserver listening on display" "$X_TMP/compositor.log" ||
            c_die "weston started no Xwayland"
        C_XWAYLAND=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$X_TMP/compositor.log")
        # The shell's panel is drawn once it runs: its middle is then no longer black.
        x_wait 10 eval '(($(c_shot "$X_TMP/poll.png"; c_count "$X_TMP/poll.png" 100 0 $((C_W - 200)) 10 black) < (C_W - 200) * 5))' ||
            c_die "weston's panel did not appear"
        ;;
    sway)
        C_AS=()
        if (($(id -u) == 0)); then
            C_AS=(setpriv --reuid=65534 --regid=65534 --clear-groups)
            chown 65534:65534 "$XDG_RUNTIME_DIR"
        fi
        # The first output of wlroots' x11 backend is X11-1. Xwayland starts with sway, and sway
        # writes its display where the test can read it.
        cat >"$X_TMP/sway.conf" <<EOF
output X11-1 mode ${C_W}x$C_H scale $C_SCALE bg #202020 solid_color
xwayland force
focus_follows_mouse no
exec printenv DISPLAY >$XDG_RUNTIME_DIR/xwayland-display
${5:-}
EOF
        chmod 644 "$X_TMP/sway.conf"
        setsid "${C_AS[@]}" env WLR_BACKENDS=x11 WLR_RENDERER=pixman WLR_X11_OUTPUTS="${C_OUTPUTS:-1}" \
            WAYLAND_DISPLAY= sway ${C_SWAY_DEBUG:+-d} -c "$X_TMP/sway.conf" >"$X_TMP/compositor.log" 2>&1 &
        X_PIDS+=($!)
        x_wait 10 eval 'ls "$XDG_RUNTIME_DIR"/wayland-* >/dev/null 2>&1' || c_die "sway did not start"
        WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-? | head -n1)")
        x_wait 10 test -s "$XDG_RUNTIME_DIR/xwayland-display" || c_die "sway started no Xwayland"
        # Where sway's user cannot reach the program in the build tree (a checkout in a private
        # folder), a copy in a folder of its own stands in, with the leak checker's suppressions.
        # C_SELKA keeps the program itself, for runs as the caller.
        C_SELKA=${C_SELKA:-${selka:-}}
        if ((${#C_AS[@]})) && [[ -n $C_SELKA ]] && ! "${C_AS[@]}" test -x "$C_SELKA"; then
            mkdir -m 755 "$X_TMP/run"
            install -m 755 "$C_SELKA" "$X_TMP/run/"
            selka=$X_TMP/run/$(basename "$C_SELKA")
            local supp
            supp=$(sed -n 's/.*suppressions=\([^:]*\).*/\1/p' <<<"${LSAN_OPTIONS:-}")
            if [[ -n $supp && -f $supp ]]; then
                install -m 644 "$supp" "$X_TMP/run/lsan.supp"
                export LSAN_OPTIONS=${LSAN_OPTIONS//"$supp"/$X_TMP/run/lsan.supp}
            fi
            "${C_AS[@]}" test -x "$selka" || c_die "sway's user (nobody) cannot run $selka"
        fi
        C_XWAYLAND=$(cat "$XDG_RUNTIME_DIR/xwayland-display")
        x_wait 10 eval 'c_shot "$X_TMP/poll.png" 2>/dev/null' || c_die "grim takes no screenshot"
        ;;
    kwin)
        # /usr/bin/kwin_wayland carries a file capability, which a process here may not gain; a
        # copy has none, and runs as long as it keeps the name. No Xwayland: no test here needs it.
        C_AS=()
        mkdir "$X_TMP/kwin"
        cp /usr/bin/kwin_wayland "$X_TMP/kwin/kwin_wayland"
        setsid dbus-run-session -- "$X_TMP/kwin/kwin_wayland" --x11-display "$DISPLAY" \
            --width $((C_W / C_SCALE)) --height $((C_H / C_SCALE)) --scale "$C_SCALE" \
            --socket "$WAYLAND_DISPLAY" >"$X_TMP/compositor.log" 2>&1 &
        X_PIDS+=($!)
        x_wait 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || c_die "KWin did not start"
        # Its output window, black until a client shows.
        x_wait 10 eval 'xwininfo -root -tree | grep -q "${C_W}x$C_H+"' || c_die "KWin opened no output window"
        ;;
    mutter)
        # Nested, its output a window at the Xvfb's top left. It passes no pointer motion to its
        # clients until it has seen a button press: one click on the empty desktop.
        C_AS=()
        ((C_SCALE == 1)) || x_die "mutter runs here at scale 1 only"
        setsid env MUTTER_DEBUG_DUMMY_MODE_SPECS="${C_W}x$C_H" dbus-run-session -- mutter \
            --nested --wayland --no-x11 --wayland-display="$WAYLAND_DISPLAY" \
            >"$X_TMP/compositor.log" 2>&1 &
        X_PIDS+=($!)
        x_wait 20 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || c_die "mutter did not start"
        x_wait 10 eval 'xwininfo -root -tree | grep -q "${C_W}x$C_H+0+0"' || c_die "mutter opened no output window"
        c_pointer_in
        xdotool mousemove $((C_W - 4)) $((C_H - 4)) click 1
        sleep 0.1
        ;;
    *) x_die "no such compositor: $C_KIND" ;;
    esac
    c_pointer_in
}

# c_launch LOG native|x11 COMMAND...: starts COMMAND (as x_launch does) as a Wayland client, or
# as an X client of the compositor's Xwayland, with SIGINT at its default (a background job of a
# script starts with it ignored).
c_launch() {
    local log=$1 mode=$2
    shift 2
    if [[ $mode == native ]]; then
        x_launch "$log" "${C_AS[@]}" env --default-signal=INT -u DISPLAY \
            XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" "$@"
    else
        x_launch "$log" "${C_AS[@]}" env --default-signal=INT -u WAYLAND_DISPLAY \
            DISPLAY="$C_XWAYLAND" "$@"
    fi
}

# c_shot FILE: a screenshot of the output, in its pixels: grim under sway (of the output
# C_GRIM_OUTPUT names, where sway has several), the Xvfb's root under weston, KWin and mutter
# (their window lies at the top left); the whole screen on a plain X display.
c_shot() {
    if [[ $C_KIND == sway ]]; then
        "${C_AS[@]}" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" \
            grim ${C_GRIM_OUTPUT:+-o "$C_GRIM_OUTPUT"} - >"$1.tmp" && mv "$1.tmp" "$1"
    elif [[ $C_KIND == weston || $C_KIND == kwin || $C_KIND == mutter ]]; then
        import -window root -crop "${C_W}x$C_H+0+0" +repage "$1"
    else
        x_shot "$1"
    fi
}

# c_count FILE X Y W H COLOR: how many pixels of the rectangle are exactly COLOR (black included),
# as a whole number however many.
c_count() {
    convert -precision 15 "$1" -crop "$4x$5+$2+$3" +repage -alpha off \( +clone -fill "$6" -colorize 100 \) \
        -compose difference -composite -colorspace gray -threshold 0 -negate \
        -format '%[fx:round(mean*w*h)]' info:
}

# c_swaymsg ARGS...: swaymsg as sway's user, on its socket.
c_swaymsg() {
    "${C_AS[@]}" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        swaymsg -s "$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock | head -n1)" "$@"
}

# c_sway_window TITLE: prints "X Y W H FLOATING" of the window titled TITLE under sway: its
# content on the output in pixels (sway's logical layout times the scale), and whether it floats
# (1) or is tiled (0); fails if there is none.
c_sway_window() {
    c_swaymsg -t get_tree | jq -e -r --arg t "$1" --argjson s "$C_SCALE" '
        [recurse(.nodes[]?, .floating_nodes[]?) | select(.name == $t and .pid != null)] | .[0] // empty
        | [(.rect.x + .window_rect.x) * $s, (.rect.y + .window_rect.y) * $s,
           .window_rect.width * $s, .window_rect.height * $s,
           (if .type == "floating_con" then 1 else 0 end)] | map(tostring) | join(" ")'
}

# c_changed_box A B [COLOR] [X Y W H ...]: "x y w h" of the box round every pixel that differs
# between two screenshots, leaving out the rectangles given, or only those pixels that are COLOR
# in B; fails if none.
c_changed_box() {
    local a=$1 b=$2 color=${3:-} draw=() box
    shift 3 || shift $#
    local only=(-fill white -colorize 100)
    [[ -n "$color" ]] && only=(\( +clone -fill "$color" -colorize 100 \) -compose difference -composite
        -colorspace gray -threshold 0 -negate)
    while (($# >= 4)); do
        draw+=(-draw "rectangle $1,$2 $(($1 + $3 - 1)),$(($2 + $4 - 1))")
        shift 4
    done
    box=$(convert "$a" "$b" -fill black "${draw[@]}" -compose difference -composite \
        -colorspace gray -threshold 0 \( "$b" "${only[@]}" \) -compose multiply -composite \
        -format '%@' info: 2>/dev/null)
    [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || return 1
    ((BASH_REMATCH[1] > 1 && BASH_REMATCH[2] > 1)) || return 1
    echo "${BASH_REMATCH[3]} ${BASH_REMATCH[4]} ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}
