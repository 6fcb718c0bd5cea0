# The demo's road as the compositor tests play it: the scene's rectangles and the steps that every
# compositor shares. Sourced by weston_test.sh, sway_test.sh and kwin_test.sh after tests/wayland/compositors.sh;
# they set `selka` (the binary) and `artefacts`.
#
# Positions are given as the scene's client origin OX OY on the output and the drawing scale S:
# a rectangle of the layout (x y w h at 96 dpi) lies at OX + S * x, OY + S * y.

remark=(520 192 169 33)          # Label1
hover=(208 424 193 25)           # Label3
board=(560 232 46 30)            # Image4
inventory_label=(536 456 105 25) # Label2
item=(8 16 86 54)                # Image1 of the inventory, in its client area
picture=(0 0 640 480)            # the scene's picture, with the man, the board and the labels
back_color="#C0C0C0"
board_color="#000080"

step() { echo "--- $*"; }
selka_log="" selka_name=""
# With R_TRACE=1, Selka runs with WAYLAND_DEBUG=1: its protocol trace (on stderr) is kept as
# ARTEFACTS/NAME.trace, and left out of the check that it wrote nothing else.
R_TRACE=0
r_keep_trace() {
    ((R_TRACE)) && [[ -f "$selka_log.err" ]] || return 0
    grep -E '^\[' "$selka_log.err" >"$artefacts/$selka_name.trace" || true
}
# r_fail MESSAGE: fails with the last screenshot taken kept, and what Selka wrote.
r_fail() {
    [[ -f "$X_TMP/poll.png" ]] && cp "$X_TMP/poll.png" "$artefacts/${C_KIND:-x11}-failure.png"
    r_keep_trace
    local output=""
    [[ -n "$selka_log" && -f "$selka_log.err" ]] && output="; stderr: $(head -c 2000 "$selka_log.err")"
    c_die "$*$output"
}

# r_at OX OY S NAME: the centre of the named rectangle of the scene on the output.
r_at() {
    local -n r=$4
    echo $(($1 + $3 * (r[0] + r[2] / 2))) $(($2 + $3 * (r[1] + r[3] / 2)))
}

# A press within the double-click time (ui/click_counter.h) of the last one counts as its second
# half: the next click waits a little longer than that.
last_press_ns=0
r_click_at() { # r_click_at X Y [CLICKS]
    local left_ms=$((550 - ($(date +%s%N) - last_press_ns) / 1000000))
    ((left_ms <= 0)) || sleep "$(awk -v ms=$left_ms 'BEGIN { print ms / 1000 }')"
    xdotool mousemove "$1" "$2"
    sleep 0.05 # the compositor passes the motion on before the press
    if [[ "${3:-1}" == 2 ]]; then
        xdotool click --repeat 2 --delay 80 1
    else
        xdotool click 1
    fi
    last_press_ns=$(date +%s%N)
}
# r_click_scene OX OY S NAME [CLICKS]
r_click_scene() { r_click_at $(r_at "$1" "$2" "$3" "$4") "${5:-1}"; }

# r_start NAME: starts Selka as a native Wayland client, its output in $X_TMP/selka-NAME.*.
r_start() {
    selka_log="$X_TMP/selka-$1" selka_name=$1
    local trace=()
    ((R_TRACE)) && trace=(env WAYLAND_DEBUG=1)
    c_launch "$selka_log" native "${trace[@]}" "$selka"
}

# r_end STATUS: waits for Selka to end with STATUS (and with nothing on stderr for 0, the trace
# left out).
r_end() {
    if ((R_TRACE)); then
        x_wait 5 eval '! x_running' || r_fail "Selka is still running"
        r_keep_trace
        grep -v -E '^\[' "$selka_log.err" >"$selka_log.own" || true
        mv "$selka_log.own" "$selka_log.err"
    fi
    x_ended "$1" "$selka_log" || r_fail "$X_END_WHY"
}

# r_one_thread: fails unless Selka runs one thread in all.
r_one_thread() {
    local n
    n=$(awk '/^Threads:/ { print $2 }' "/proc/$X_PID/status")
    ((n == 1)) || r_fail "Selka runs $n threads, not 1"
}

# r_on_top_after_click X Y BEFORE AFTER BX BY BW BH: clicks the scene at X,Y, keeps a screenshot
# as AFTER, and fails if any pixel of the message window's box BX BY BW BH differs from the
# screenshot BEFORE.
r_on_top_after_click() {
    local x=$1 y=$2 before=$3 after=$4 n
    shift 4
    r_click_at "$x" "$y"
    sleep 0.5
    c_shot "$after"
    n=$(x_differ "$before" "$after" "$@")
    ((n == 0)) || r_fail "$n pixels of the message window changed after a click on the scene"
}

# r_check_scene OX OY W H S: waits until the scene of W x H at OX,OY is painted at scale S: the
# back colour right of the picture and below it, the picture's own colours in it. Keeps the
# screenshot as $X_TMP/start.png.
r_check_scene() {
    local ox=$1 oy=$2 w=$3 h=$4 s=$5 pw=$((640 * $5)) ph=$((480 * $5))
    # A compositor nested in Xvfb on a busy machine of two cores can take seconds to show the
    # first frame; the wait ends as soon as it is there.
    x_wait 15 eval '(($(c_shot "$X_TMP/start.png"; c_count "$X_TMP/start.png" $((ox + pw)) "$oy" $((w - pw)) "$h" "$back_color") == (w - pw) * h))' ||
        { cp "$X_TMP/start.png" "$X_TMP/poll.png"; r_fail "the back colour does not fill the scene right of the picture"; }
    (($(c_count "$X_TMP/start.png" "$ox" $((oy + ph)) "$w" $((h - ph)) "$back_color") == w * (h - ph))) ||
        { cp "$X_TMP/start.png" "$X_TMP/poll.png"; r_fail "the back colour does not fill the scene below the picture"; }
    (($(c_count "$X_TMP/start.png" "$ox" "$oy" "$pw" "$ph" "$back_color") < 1000 * s * s)) ||
        { cp "$X_TMP/start.png" "$X_TMP/poll.png"; r_fail "no picture drawn at scale $s"; }
    x_running || r_fail "Selka ended at start"
}

# r_hover_board OX OY S FILE: points at the board and waits for the hover label; FILE is the
# screenshot.
r_hover_board() {
    local ox=$1 oy=$2 s=$3
    xdotool mousemove $(r_at "$ox" "$oy" "$s" board)
    x_wait 3 eval '(($(c_shot "$X_TMP/poll.png"; c_count "$X_TMP/poll.png" $((ox + s * hover[0])) $((oy + s * hover[1])) $((s * hover[2])) $((s * hover[3])) white) > 0))' ||
        r_fail "the hover label does not name the board"
    sleep 0.2
    c_shot "$4"
}

# r_pick_up OX OY S REMARK_FILE: hovers the board, clicks it (the remark, kept in REMARK_FILE) and
# double-clicks it: it leaves the scene.
r_pick_up() {
    local ox=$1 oy=$2 s=$3
    r_hover_board "$ox" "$oy" "$s" "$X_TMP/hover.png"
    r_click_scene "$ox" "$oy" "$s" board
    x_wait 3 eval '(($(c_shot "$X_TMP/poll.png"; c_count "$X_TMP/poll.png" $((ox + s * remark[0])) $((oy + s * remark[1])) $((s * remark[2])) $((s * remark[3])) white) > 0))' ||
        r_fail "no remark after a click on the board"
    cp "$X_TMP/poll.png" "$4"
    r_click_scene "$ox" "$oy" "$s" board 2
    x_wait 3 eval '(($(c_shot "$X_TMP/poll.png"; x_differ "$X_TMP/start.png" "$X_TMP/poll.png" $((ox + s * board[0])) $((oy + s * board[1])) $((s * board[2])) $((s * board[3]))) > 300 * s * s))' ||
        r_fail "the board is still in the scene"
}

# r_item_pixels FILE IX IY S: how many pixels of the inventory's item rectangle (client area at
# IX,IY) are not the back colour.
r_item_pixels() {
    local s=$4 n
    n=$(c_count "$1" $(($2 + s * item[0])) $(($3 + s * item[1])) $((s * item[2])) $((s * item[3])) "$back_color")
    echo $((s * s * item[2] * item[3] - n))
}

# r_click_item IX IY S: clicks the board in the inventory whose client area is at IX,IY.
r_click_item() { r_click_at $(($1 + $3 * (item[0] + item[2] / 2))) $(($2 + $3 * (item[1] + item[3] / 2))); }

# r_check_message FILE X Y W H: the message window's client area holds its text: some black, and
# mostly the back colour.
r_check_message() {
    local text back
    text=$(c_count "$1" "$2" "$3" "$4" "$5" black)
    back=$(c_count "$1" "$2" "$3" "$4" "$5" "$back_color")
    ((text > 100 && text < $4 * $5 / 4)) ||
        r_fail "the message window holds no text, or is black: $text black pixels"
    ((back > $4 * $5 / 2)) || r_fail "the message window is not painted: $back pixels of the back colour"
}

# r_label_diff A AX AY B BX BY S NAME: how many pixels of the named label differ between two
# screenshots, the scene's origin at AX,AY in A and at BX,BY in B, both at scale S.
r_label_diff() {
    local -n r=$8
    local s=$7 size="$((${7} * r[2]))x$((${7} * r[3]))"
    convert "$1" -crop "$size+$(($2 + s * r[0]))+$(($3 + s * r[1]))" +repage "$X_TMP/label-a.png"
    convert "$4" -crop "$size+$(($5 + s * r[0]))+$(($6 + s * r[1]))" +repage "$X_TMP/label-b.png"
    compare -metric AE "$X_TMP/label-a.png" "$X_TMP/label-b.png" null: 2>&1 || true
}

# r_bring_back NAME OX OY SX SY FIND BEHIND: with the inventory open with the board, its client
# area at IX,IY, and the scene's client origin at OX,OY: a click on the scene at SX,SY (the
# inventory falls behind it where BEHIND is 1; sway keeps a floating window over the tiled
# scene), then a click on Inventory: the inventory is in front again with the board, wherever the
# compositor shows it now (FIND FILE sets IX IY from a screenshot, or fails). Screenshots go to
# NAME-behind.png and NAME-front.png.
r_bring_back() {
    local name=$1 ox=$2 oy=$3 sx=$4 sy=$5 find=$6 behind=$7
    r_click_at "$sx" "$sy"
    sleep 0.3
    if ((behind)); then
        x_wait 3 eval 'c_shot "$X_TMP/poll.png"; ! r_shows_board "$X_TMP/poll.png" "$IX" "$IY"' ||
            r_fail "the inventory did not fall behind the scene after a click on it"
    fi
    sleep 0.3
    c_shot "$artefacts/$name-behind.png"
    r_click_scene "$ox" "$oy" 1 inventory_label
    x_wait 3 eval 'c_shot "$X_TMP/poll.png"; "$find" "$X_TMP/poll.png" && r_shows_board "$X_TMP/poll.png" "$IX" "$IY"' ||
        r_fail "Inventory did not bring the inventory to the front with the board"
    sleep 0.3
    c_shot "$artefacts/$name-front.png"
    "$find" "$artefacts/$name-front.png" || r_fail "the inventory went away"
    r_shows_board "$artefacts/$name-front.png" "$IX" "$IY" || r_fail "the inventory is not in front with the board"
}

# r_shows_board FILE IX IY: whether the inventory with its client area at IX,IY is on top there
# with the board in its item: the board's colour and the back colour round it, at scale 1.
r_shows_board() {
    local board back
    board=$(c_count "$1" $(($2 + item[0])) $(($3 + item[1])) "${item[2]}" "${item[3]}" "$board_color")
    back=$(c_count "$1" $(($2 + item[0])) $(($3 + item[1])) "${item[2]}" "${item[3]}" "$back_color")
    ((board > 500 && back > item[2] * item[3] / 3))
}

# r_serials_from_presses TRACE: fails unless the trace asks for a move, resize, window menu or
# activation token at least once, and each of them carries the serial of a button or key press
# (never a release's, which mutter refuses).
r_serials_from_presses() {
    local presses used serial
    presses=$(grep -oE 'wl_(pointer@[0-9]+[.]button|keyboard@[0-9]+[.]key)[(][0-9]+, [0-9]+, [0-9]+, 1[)]' "$1" |
        sed -E 's/.*[(]([0-9]+),.*/\1/' | sort -u)
    used=$(grep -E '^\[.*\] +-> ' "$1" | grep -oE '[.](move|resize|show_window_menu)[(]wl_seat@[0-9]+, [0-9]+|[.]set_serial[(][0-9]+' |
        grep -oE '[0-9]+$' || true)
    [[ -n $used ]] || r_fail "$(basename "$1"): no move, resize, menu or activation asked for"
    for serial in $used; do
        grep -qx "$serial" <<<"$presses" || r_fail "$(basename "$1"): serial $serial is not a press's"
    done
}
