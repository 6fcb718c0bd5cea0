# Helpers for driving a real X session from bash: a private Xvfb display with openbox, polling,
# screenshots and pixel counts. Sourced by every platform's real-window tests, the soak and the
# benchmarks.
#
# After x_start: DISPLAY is exported, X_TMP is a private scratch directory, and x_stop (also run
# on EXIT) ends whatever x_start and x_launch started.

X_PIDS=()
X_TMP=""

# x_die MESSAGE: reports a failure and ends the script (the EXIT trap cleans up).
x_die() {
    echo "FAIL: $*" >&2
    exit 1
}

x_stop() {
    local pid
    for ((i = ${#X_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${X_PIDS[i]}
        kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${X_PIDS[@]}"; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.02; done
        kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
    done
    X_PIDS=()
    [[ -n "$X_TMP" ]] && rm -rf "$X_TMP"
    X_TMP=""
}

# x_forget PID: takes an ended and reaped process off the list x_stop signals, so that a reused
# id is never hit.
x_forget() {
    local pid kept=()
    for pid in "${X_PIDS[@]}"; do [[ "$pid" == "$1" ]] || kept+=("$pid"); done
    X_PIDS=("${kept[@]}")
}

# x_wait SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds; fails after SECONDS.
x_wait() {
    local limit=$1
    shift
    local start_ns
    start_ns=$(date +%s%N)
    while ! "$@"; do
        (($(date +%s%N) - start_ns > limit * 1000000000)) && return 1
        sleep 0.02
    done
    return 0
}

# x_start [--no-wm]: a new Xvfb (X_SCREEN, 1024x768x24 by default, 96 dpi) on the first free
# display, then openbox (none with --no-wm). With X_XFT_DPI set, the server's resources say
# Xft.dpi: X_XFT_DPI, as a desktop scaled by the user does.
x_start() {
    X_TMP=$(mktemp -d /tmp/selka-x.XXXXXX)
    trap x_stop EXIT
    Xvfb -displayfd 3 -screen 0 "${X_SCREEN:-1024x768x24}" -dpi 96 -nolisten tcp -noreset 3>"$X_TMP/display" \
        >"$X_TMP/xvfb.log" 2>&1 &
    X_PIDS+=($!)
    x_wait 10 test -s "$X_TMP/display" || x_die "Xvfb did not start: $(cat "$X_TMP/xvfb.log")"
    export DISPLAY=":$(head -n1 "$X_TMP/display")"
    [[ -z "${X_XFT_DPI:-}" ]] || echo "Xft.dpi: $X_XFT_DPI" | xrdb -nocpp -merge -
    [[ "${1:-}" == --no-wm ]] && return 0
    setsid openbox --sm-disable >"$X_TMP/openbox.log" 2>&1 &
    X_PIDS+=($!)
    # wmctrl -m succeeds once a window manager has announced itself; openbox lists its clients
    # once it has taken over the windows already there. A window mapped before that, under load,
    # was seen to stay unmanaged.
    x_wait 10 eval 'wmctrl -m >/dev/null 2>&1 && xprop -root _NET_CLIENT_LIST | grep -q "window id"' ||
        x_die "openbox did not start on $DISPLAY: $(cat "$X_TMP/openbox.log")"
    sleep 0.1
}

# x_launch LOG COMMAND...: starts COMMAND in a process group of its own (so that the message
# box's child belongs to it); sets X_PID.
x_launch() {
    local log=$1
    shift
    setsid "$@" >"$log.out" 2>"$log.err" &
    X_PID=$!
    X_PIDS+=("$X_PID")
}

# x_running: whether the program last started by x_launch still runs.
x_running() { kill -0 "$X_PID" 2>/dev/null; }

# x_ended STATUS LOG: waits up to 5 s for the program last started by x_launch, whose output went
# to LOG.out and LOG.err, to end, and reaps it. Fails, with the reason in X_END_WHY, unless it
# ended with STATUS and, when STATUS is 0, wrote nothing on stderr.
x_ended() {
    local status=0
    X_END_WHY=""
    x_wait 5 eval '! x_running' || { X_END_WHY="Selka is still running"; return 1; }
    wait "$X_PID" || status=$?
    x_forget "$X_PID"
    if ((status != $1)); then
        X_END_WHY="Selka ended with status $status, not $1; stderr: $(cat "$2.err")"
    elif (($1 == 0)) && [[ -s "$2.err" ]]; then
        X_END_WHY="Selka wrote on stderr: $(cat "$2.err")"
    fi
    [[ -z $X_END_WHY ]]
}

# x_window_id TITLE: prints the id of the managed window titled exactly TITLE; fails if none.
x_window_id() {
    wmctrl -l 2>/dev/null | awk -v t="$1" '{ id = $1; $1 = $2 = $3 = ""; sub(/^ +/, ""); if ($0 == t) { print id; found = 1; exit } } END { exit !found }'
}

# x_find_window TITLE: prints the id of a mapped window titled exactly TITLE, also where no
# window manager runs; fails if none.
x_find_window() {
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [[ -n "$id" ]] && printf '0x%x\n' "$id"
}

# x_focus: prints the id of the window that has the keyboard focus.
x_focus() { printf '0x%x\n' "$(xdotool getwindowfocus)"; }

# x_top_window: prints the id of the managed window on top of the window manager's stacking order.
x_top_window() {
    xprop -root _NET_CLIENT_LIST_STACKING | awk -F', ' '{ sub(/.*# /, "", $1); print $NF }'
}

# x_frame ID: prints "X Y WIDTH HEIGHT" of the window with the frame the window manager put
# round it.
x_frame() {
    local x y w h l r t b
    read -r x y w h < <(x_geometry "$1")
    read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | awk -F' = ' '{ gsub(/,/, ""); print $2 }')
    echo $((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))
}

# x_differ_outside A B X Y W H [X Y W H ...]: how many pixels differ between two screenshots
# outside the rectangles.
x_differ_outside() {
    local a=$1 b=$2 draw=()
    shift 2
    while (($# >= 4)); do
        draw+=(-draw "rectangle $1,$2 $(($1 + $3 - 1)),$(($2 + $4 - 1))")
        shift 4
    done
    convert "$a" -fill black "${draw[@]}" "$X_TMP/outside-a.png"
    convert "$b" -fill black "${draw[@]}" "$X_TMP/outside-b.png"
    compare -metric AE "$X_TMP/outside-a.png" "$X_TMP/outside-b.png" null: 2>&1 || true
}

# x_window_count: prints how many windows the window manager lists.
x_window_count() { wmctrl -l 2>/dev/null | grep -c . || true; }

# x_geometry ID: prints "X Y WIDTH HEIGHT" of the window's client area on the screen.
x_geometry() {
    [[ -n "$1" ]] || return 1
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}

# x_shot FILE: a screenshot of the whole screen as PNG.
x_shot() { import -window root "$1"; }

# x_count FILE X Y W H COLOR: how many pixels of the rectangle are exactly COLOR (e.g. white,
# "#C0C0C0").
x_count() {
    local hex
    hex=$(convert xc:"$6" -depth 8 -format '#%[hex:p{0,0}]' info:)
    convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 -format %c histogram:info:- |
        awk -v hex="$hex" '{ for (i = 2; i <= NF; i++) if ($i == hex) { n += $1 } } END { print n + 0 }'
}

# x_differ A B X Y W H: how many pixels of the rectangle differ between two screenshots.
x_differ() {
    local a="$X_TMP/differ-a.png" b="$X_TMP/differ-b.png"
    convert "$1" -crop "$5x$6+$3+$4" +repage "$a"
    convert "$2" -crop "$5x$6+$3+$4" +repage "$b"
    compare -metric AE "$a" "$b" null: 2>&1 || true
}

# x_proc_ticks PID: CPU time used so far (utime + stime), in clock ticks.
x_proc_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# x_proc_hwm_kb PID: peak resident memory so far, in kB.
x_proc_hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
