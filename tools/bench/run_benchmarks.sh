#!/usr/bin/env bash
# Start-up time, peak memory and CPU use of the real Selka beside a minimal SDL2 program, in the
# same run, on a private Xvfb display with openbox. A timed tool run, not part of CTest.
#
# Usage: tools/bench/run_benchmarks.sh BUILD_DIR [RUNS]
#   BUILD_DIR holds bin/Selka, bin/selka-minimal-sdl, bin/selka-bench-exec and
#   lib/selka-first-frame-probe.so (a Release build is the one to measure).
#
# Goals: first frame within 1.3 times the minimal program's time from exec (median of RUNS);
# peak memory (VmHWM) within 1.3 times; no CPU time at all over 10 s of idling; under 1% CPU
# during the ride. Exits 1 when a goal is missed.
set -euo pipefail

build=$(realpath "${1:?usage: run_benchmarks.sh BUILD_DIR [RUNS]}")
runs=${2:-15}
selka=$build/bin/Selka
minimal=$build/bin/selka-minimal-sdl
launcher=$build/bin/selka-bench-exec
probe=$build/lib/selka-first-frame-probe.so
for f in "$selka" "$minimal" "$launcher" "$probe"; do
    [[ -e "$f" ]] || { echo "missing $f" >&2; exit 2; }
done
source "$(dirname "${BASH_SOURCE[0]}")/../../ui/sdl/tests/xsession.sh"
ticks_per_s=$(getconf CLK_TCK)
failed=0

# launch NAME PROGRAM: starts it under the probe; waits for its first frame; sets PID and
# FIRST_MS (ms from exec to the first frame presented).
launch() {
    local name=$1 program=$2 log="$X_TMP/$1.frame"
    rm -f "$log"
    SELKA_BENCH_FRAME_LOG=$log LD_PRELOAD=$probe x_launch "$X_TMP/$name" "$launcher" "$program"
    PID=$X_PID
    x_wait 10 test -s "$log" || x_die "$name presented no frame"
    FIRST_MS=$(awk '{ printf "%.1f", $1 / 1e6 }' "$log")
}

# finish PID: ends the program with SIGTERM, or SIGKILL a second later (an idle SDL_WaitEvent, as
# in the minimal program, sees SIGTERM only at the next X event), and reaps it.
finish() {
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.02; done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    x_forget "$1"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

verdict() { # verdict DESCRIPTION CONDITION(awk expression)
    if awk "BEGIN { exit !($2) }"; then echo "  ok    $1"; else echo "  MISS  $1"; failed=1; fi
}

x_start
echo "Xvfb $DISPLAY 1024x768x24 at 96 dpi with openbox; $runs runs each, alternating"
echo "Selka:   $selka"
echo "minimal: $minimal"

# A first run of each fills the page cache and fontconfig's cache; it is not counted.
for program in "$minimal" "$selka"; do
    launch warm "$program"
    finish "$PID"
done

: >"$X_TMP/minimal.times"
: >"$X_TMP/selka.times"
: >"$X_TMP/minimal.hwm"
: >"$X_TMP/selka.hwm"
for ((i = 0; i < runs; i++)); do
    for name in minimal selka; do
        program=$minimal
        [[ $name == selka ]] && program=$selka
        launch "$name" "$program"
        echo "$FIRST_MS" >>"$X_TMP/$name.times"
        # The window manager maximizes and exposes the window just after the first frame.
        sleep 0.3
        x_proc_hwm_kb "$PID" >>"$X_TMP/$name.hwm"
        finish "$PID"
    done
done
min_first=$(median <"$X_TMP/minimal.times")
selka_first=$(median <"$X_TMP/selka.times")
min_hwm=$(median <"$X_TMP/minimal.hwm")
selka_hwm=$(median <"$X_TMP/selka.hwm")
echo
echo "exec to first frame presented, median ms (all runs):"
echo "  minimal $min_first  ($(tr '\n' ' ' <"$X_TMP/minimal.times"))"
echo "  Selka   $selka_first  ($(tr '\n' ' ' <"$X_TMP/selka.times"))"
verdict "Selka/minimal = $(awk "BEGIN { printf \"%.2f\", $selka_first / $min_first }") <= 1.3" \
    "$selka_first <= 1.3 * $min_first"
echo "peak resident memory VmHWM, median kB:"
echo "  minimal $min_hwm"
echo "  Selka   $selka_hwm"
verdict "Selka/minimal = $(awk "BEGIN { printf \"%.2f\", $selka_hwm / $min_hwm }") <= 1.3" \
    "$selka_hwm <= 1.3 * $min_hwm"

echo "CPU time over 10 s of idling (utime + stime, 1/$ticks_per_s s ticks), both at once:"
launch idle-minimal "$minimal"
min_pid=$PID
launch idle-selka "$selka"
selka_pid=$PID
sleep 1
min_t0=$(x_proc_ticks "$min_pid")
selka_t0=$(x_proc_ticks "$selka_pid")
sleep 10
min_idle=$(($(x_proc_ticks "$min_pid") - min_t0))
selka_idle=$(($(x_proc_ticks "$selka_pid") - selka_t0))
echo "  minimal $min_idle ticks"
echo "  Selka   $selka_idle ticks"
verdict "Selka idle CPU = $selka_idle ticks (goal 0)" "$selka_idle == 0"
finish "$min_pid"

echo "CPU during the ride (from the click in the inventory to the message box):"
# The board at 560,232 46x30; Inventory at 536,456 105x25; the board in the inventory at 8,16
# 86x54 of its client area.
xdotool mousemove 583 247
sleep 0.1
xdotool click --repeat 2 --delay 80 1
sleep 0.1
xdotool mousemove 588 468 click 1
x_wait 5 x_window_id Inventory >/dev/null || x_die "the inventory did not open"
read -r ix iy _ < <(x_geometry "$(x_window_id Inventory)")
sleep 0.3
t0=$(x_proc_ticks "$selka_pid")
wall0=$(date +%s%N)
xdotool mousemove $((ix + 51)) $((iy + 43)) click 1
x_wait 10 x_window_id Selka >/dev/null || x_die "no message box after the ride"
ride_ticks=$(($(x_proc_ticks "$selka_pid") - t0))
ride_ms=$((($(date +%s%N) - wall0) / 1000000))
ride_percent=$(awk "BEGIN { printf \"%.2f\", 100 * $ride_ticks / $ticks_per_s / ($ride_ms / 1000) }")
echo "  Selka   $ride_ticks ticks in $ride_ms ms = $ride_percent %"
verdict "Selka ride CPU = $ride_percent % < 1 %" "$ride_percent < 1"
xdotool key Return
for _ in $(seq 250); do kill -0 "$selka_pid" 2>/dev/null || break; sleep 0.02; done
finish "$selka_pid"

exit $failed
