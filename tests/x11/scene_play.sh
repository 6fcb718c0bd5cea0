# Playing the scene with xdotool, for the real-window tests that show it on a 1024x768 screen at
# 96 dpi: where its objects are, clicks that are not taken for double clicks, and failures that
# say how Selka ended. Sourced after xsession.sh; the test sets selka_log to the path its x_launch
# wrote Selka's output to (stderr in "$selka_log.err").

# Screen rectangles (x y w h) of the scene.
remark=(520 192 169 33)    # Label1
hover=(208 424 193 25)     # Label3
board=(560 232 46 30)      # Image4
inventory=(536 456 105 25) # Label2
item=(8 16 86 54)          # Image1 of the inventory, in its client area

# A press within the double-click time (500 ms) of the last one counts as its second half: single
# clicks meant as such wait that long after the last press.
last_press_ns=0
settle_clicks() {
    local left_ms=$((550 - ($(date +%s%N) - last_press_ns) / 1000000))
    ((left_ms <= 0)) || sleep "$(awk -v ms=$left_ms 'BEGIN { print ms / 1000 }')"
}
click_at() { # click_at X Y [CLICKS]
    settle_clicks
    if [[ "${3:-1}" == 2 ]]; then
        xdotool mousemove "$1" "$2" click --repeat 2 --delay 80 1
    else
        xdotool mousemove "$1" "$2" click 1
    fi
    last_press_ns=$(date +%s%N)
}

centre() { local -n r=$1; echo $((r[0] + r[2] / 2)) $((r[1] + r[3] / 2)); }
step() { echo "--- $*"; }
selka_log=""
# Failures also show what Selka wrote, and how it ended if it did.
fail() {
    local status=""
    if [[ -n "$selka_log" ]] && ! kill -0 "$X_PID" 2>/dev/null; then
        wait "$X_PID" && status=0 || status=$?
        status=" (Selka ended with status $status)"
    fi
    local output=""
    [[ -n "$selka_log" ]] && output="; stderr: $(cat "$selka_log.err")"
    x_die "$*$status$output"
}
white_in() { local -n r=$2; x_count "$1" "${r[@]}" white; }
