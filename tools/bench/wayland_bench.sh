#!/usr/bin/env bash
# What Selka costs as a native Wayland client against the same program as an X client of the
# compositor's Xwayland, in the same nested compositor (weston by default, or sway), in the same
# run: the first frame, peak memory, threads, CPU while idle and CPU during the ride. A timed tool
# run, not a test.
#
# Usage: tools/bench/wayland_bench.sh [--compositor weston|sway] [--shots DIR] BUILD_DIR [RUNS]
#   BUILD_DIR holds bin/Selka, bin/selka-bench-exec, lib/selka-first-frame-probe.so and
#   lib/selka-wayland-frame-probe.so (a Release build is the one to measure). RUNS (20) starts of
#   each mode, in turns first. --shots keeps a screenshot of each mode's message window in DIR.
#
# Each start is timed from exec to its first frame: on X11 the return of the first
# SDL_UpdateWindowSurface[Rects] (the first-frame probe), on Wayland the first wl_surface.commit
# after a buffer was attached (the Wayland frame probe, which also sees Mesa's commits under SDL's
# renderer). Half a second after the first frame the script reads peak memory (VmHWM) and the
# number of threads. Then each mode runs once more: 10 s idle from 1 s after its first frame (CPU
# time and voluntary wake-ups of all threads), then the ride, from the click on the board in the
# inventory to 5.5 s later, when the message window is up (CPU as a share of that time, and peak
# memory after it).
#
# Goals, judged on the medians: Wayland's peak memory at most 1.2 times X11's, one thread, no
# wake-up while idle. Exits 1 when one is missed or something could not be measured.
set -euo pipefail

compositor=weston shots=""
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
    --compositor) compositor=${2:?--compositor needs weston or sway} && shift ;;
    --shots) shots=$(realpath -m "${2:?--shots needs a directory}") && mkdir -p "$shots" && shift ;;
    *) echo "unknown option $1" >&2 && exit 2 ;;
    esac
    shift
done
usage="usage: wayland_bench.sh [--compositor weston|sway] [--shots DIR] BUILD_DIR [RUNS]"
build=$(realpath "${1:?$usage}")
runs=${2:-20}
selka=$build/bin/Selka
launcher=$build/bin/selka-bench-exec
x11_probe=$build/lib/selka-first-frame-probe.so
wl_probe=$build/lib/selka-wayland-frame-probe.so
for f in "$selka" "$launcher" "$x11_probe" "$wl_probe"; do
    [[ -e "$f" ]] || { echo "missing $f" >&2; exit 2; }
done
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../tests/x11/xsession.sh"
source "$here/../../tests/wayland/compositors.sh"
artefacts=$(mktemp -d /tmp/selka-wayland-bench.XXXXXX)
chmod 1777 "$artefacts" # the probe writes its log as the compositor's user
source "$here/../../platforms/wayland/tests/road.sh"
trap 'x_stop; rm -rf "$artefacts"' EXIT
failed=0

case $compositor in
weston)
    c_start weston 1024 768
    ox=0 oy=32
    ;;
sway)
    c_start sway 1024 768 1 'for_window [title="^Inventory$"] floating enable
for_window [title="^Form1$"] border none'
    ox=0 oy=0
    ;;
*) echo "$usage" >&2 && exit 2 ;;
esac
character=(592 264 31 65) # Image1 of the scene, the character on the bank
r_rect() { local -n r=$4; echo $(($1 + $3 * r[0])) $(($2 + $3 * r[1])) $(($3 * r[2])) $(($3 * r[3])); }
# The results go where the compositor's user may write them.
results=$artefacts

# launch MODE: starts Selka as a Wayland client (wayland) or an X client of Xwayland (x11) under
# its probe; waits for its first frame; sets PID and FIRST_MS.
launch() {
    local mode=$1 log="$results/frame" probe=$wl_probe kind=native
    [[ $mode == x11 ]] && probe=$x11_probe kind=x11
    rm -f "$log"
    c_launch "$results/selka-$mode" "$kind" env LD_PRELOAD="$probe" SELKA_BENCH_FRAME_LOG="$log" \
        "$launcher" "$selka"
    PID=$X_PID
    selka_log="$results/selka-$mode"
    x_wait 10 test -s "$log" || x_die "$mode: no first frame: $(cat "$results/selka-$mode.err")"
    FIRST_MS=$(awk '{ printf "%.2f", $1 / 1e6 }' "$log")
}

# finish PID: ends the program at once and reaps it, then lets the compositor settle.
finish() {
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    x_forget "$1"
    sleep 0.3
}

cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { print t }'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n }'; }
threads() { awk '/^Threads:/ { print $2 }' "/proc/$1/status"; }
median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
range() { sort -g "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi }'; }

echo "Selka: $selka; $compositor nested in Xvfb ($DISPLAY), Xwayland $C_XWAYLAND; $runs starts of each mode"
# A first start of each fills the page cache and fontconfig's cache; it is not counted.
for mode in wayland x11; do
    launch "$mode"
    finish "$PID"
done
for ((i = 0; i < runs; i++)); do
    first=wayland second=x11
    ((i % 2)) && first=x11 second=wayland
    for mode in $first $second; do
        launch "$mode"
        echo "$FIRST_MS" >>"$results/$mode.first"
        sleep 0.5
        x_proc_hwm_kb "$PID" >>"$results/$mode.hwm"
        threads "$PID" >>"$results/$mode.threads"
        finish "$PID"
    done
done

# idle_and_ride MODE: 10 s idle, then the ride; writes "idle_us wakeups ride_percent hwm_kB".
idle_and_ride() {
    local mode=$1 ns wake idle_us idle_wake ix iy ride
    xdotool mousemove $((C_W / 2)) 2
    sleep 0.5
    c_shot "$X_TMP/empty.png"
    launch "$mode"
    sleep 1
    ns=$(cpu_ns "$PID") wake=$(wakeups "$PID")
    sleep 10
    idle_us=$((($(cpu_ns "$PID") - ns) / 1000)) idle_wake=$(($(wakeups "$PID") - wake))
    r_click_scene "$ox" "$oy" 1 board 2
    sleep 0.3
    xdotool mousemove $(r_at "$ox" "$oy" 1 inventory_label)
    sleep 0.3
    c_shot "$X_TMP/before-inventory.png"
    r_click_scene "$ox" "$oy" 1 inventory_label
    local b=()
    x_wait 5 eval 'c_shot "$X_TMP/poll.png"; read -r -a b < <(c_changed_box "$X_TMP/before-inventory.png" "$X_TMP/poll.png" "#000080")' ||
        x_die "$mode: the inventory did not come"
    sleep 0.3
    read -r -a b < <(c_changed_box "$X_TMP/before-inventory.png" "$X_TMP/poll.png" "#000080")
    # The board is the bottom of what turned navy: a frame's title bar above it may be navy too.
    # Its middle is that of the bottom rows' box, 16 rows above the bottom.
    local bottom=$((b[1] + b[3])) s=()
    local strip
    strip=$(convert "$X_TMP/poll.png" -crop "${b[2]}x6+${b[0]}+$((bottom - 6))" +repage \
        \( +clone -fill "#000080" -colorize 100 \) -compose difference -composite -colorspace gray \
        -threshold 0 -negate -format '%@' info:)
    [[ $strip =~ ^([0-9]+)x[0-9]+\+([0-9]+)\+ ]] || x_die "$mode: no board in the inventory"
    s=("${BASH_REMATCH[2]}" 0 "${BASH_REMATCH[1]}")
    # The pointer moves over the board and rests there before the click, and the button is held
    # as a hand holds it: under sway, the X11 inventory was seen to miss a click that came with
    # the pointer's entry.
    xdotool mousemove $((b[0] + s[0] + s[2] / 2 - 1)) $((bottom - 17))
    sleep 0.3
    xdotool mousemove $((b[0] + s[0] + s[2] / 2)) $((bottom - 16))
    sleep 0.3
    c_shot "$X_TMP/before-ride.png"
    ns=$(cpu_ns "$PID")
    local wall0
    wall0=$(date +%s%N)
    xdotool mousedown 1
    sleep 0.05
    xdotool mouseup 1
    sleep 5.5
    c_shot "$X_TMP/ride-end.png"
    [[ -z $shots ]] || cp "$X_TMP/ride-end.png" "$shots/$compositor-$mode-message.png"
    # The ride has moved the character off its place by then.
    if (($(x_differ "$X_TMP/before-ride.png" "$X_TMP/ride-end.png" $(r_rect "$ox" "$oy" 1 character)) > 200)); then
        ride=$(awk -v c=$(($(cpu_ns "$PID") - ns)) -v w=$(($(date +%s%N) - wall0)) 'BEGIN { printf "%.2f%%", 100 * c / w }')
    else
        echo "note: $mode: the click on the board in the inventory started no ride"
        ride="-"
    fi
    echo "$idle_us $idle_wake $ride $(x_proc_hwm_kb "$PID")" >"$results/$mode.run"
    finish "$PID"
}
for mode in wayland x11; do idle_and_ride "$mode"; done

echo
echo "| mode | first frame | peak memory (VmHWM) | threads | idle CPU over 10 s | CPU during the ride |"
echo "|---|---|---|---|---|---|"
for mode in wayland x11; do
    read -r idle_us idle_wake ride ride_hwm <"$results/$mode.run"
    printf '| %s | %.1f ms (%s) | %.1f MB (%s) | %s | %.1f ms, %d wake-ups | %s, then %.1f MB |\n' \
        "$mode" "$(median "$results/$mode.first")" "$(range "$results/$mode.first")" \
        "$(awk -v k="$(median "$results/$mode.hwm")" 'BEGIN { print k / 1024 }')" \
        "$(awk '{ printf "%.1f\n", $1 / 1024 }' "$results/$mode.hwm" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo "-" hi " MB" }')" \
        "$(median "$results/$mode.threads")" "$(awk -v u="$idle_us" 'BEGIN { print u / 1000 }')" \
        "$idle_wake" "$ride" "$(awk -v k="$ride_hwm" 'BEGIN { print k / 1024 }')"
done
echo "(medians of $runs starts, their range in brackets; first frame from exec)"

verdict() { # verdict DESCRIPTION CONDITION(awk expression)
    if awk "BEGIN { exit !($2) }"; then echo "  ok    $1"; else echo "  MISS  $1"; failed=1; fi
}
echo
echo "Goals:"
w_hwm=$(median "$results/wayland.hwm") x_hwm=$(median "$results/x11.hwm")
ratio=$(awk -v w="$w_hwm" -v x="$x_hwm" 'BEGIN { printf "%.2f", w / x }')
verdict "peak memory Wayland/X11 $ratio <= 1.2" "$ratio <= 1.2"
verdict "Wayland threads $(median "$results/wayland.threads") == 1" "$(median "$results/wayland.threads") == 1"
read -r _ w_wake _ <"$results/wayland.run"
verdict "Wayland woke $w_wake times idling (goal 0)" "$w_wake == 0"
exit $failed
