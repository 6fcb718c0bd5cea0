#!/usr/bin/env bash
# Start-up time and peak memory of Selka.exe beside a minimal Win32 window program of ours, and
# the CPU of one ride step, under Wine on a private Xvfb display with openbox. A timed tool run;
# CTest runs it only with --smoke.
#
# Usage: platforms/win32/bench/run_wine_benchmarks.sh [--smoke] BUILD_DIR [PAIRS]
#   BUILD_DIR is the windows preset's build (bin/Selka.exe, bin/selka-minimal-win32.exe,
#   wine-run). PAIRS (30) pairs of starts, each pair running both programs one after the other,
#   in turns first, once timed by each of the two methods below. --smoke makes 2 pairs and a
#   short ride, and judges no goal.
#
# Wine's services are up before the first start (the prefix is booted); every start is timed
# from exec to the first pixel of its window on screen, seen from the X server by first_paint.c,
# so that the programs carry no measuring code: by reading the pixel every 0.25 ms ("poll"), and
# by the X server's damage events, when something is drawn over it ("damage"). Peak memory is the
# Wine process's VmHWM (its peak working set) 0.5 s after the first paint. The ride's CPU is the
# time that Selka's threads were on a CPU (schedstat) during 3 s of the ride, per step of 100 ms.
#
# Goal: the first paint at most 1.05 times the minimal program's (median of the pairs' ratios),
# by either method. Exits 1 when it is missed (but for --smoke) or when something could not be
# measured.
set -euo pipefail

smoke=0
if [[ ${1:-} == --smoke ]]; then
    smoke=1
    shift
fi
build=$(realpath "${1:?usage: run_wine_benchmarks.sh [--smoke] BUILD_DIR [PAIRS]}")
pairs=${2:-30}
ride_s=3
if ((smoke)); then
    pairs=${2:-2}
    ride_s=1
fi
here=$(dirname "${BASH_SOURCE[0]}")
wine_run=$build/wine-run
selka=$build/bin/Selka.exe
minimal=$build/bin/selka-minimal-win32.exe
for f in "$wine_run" "$selka" "$minimal"; do
    [[ -e "$f" ]] || { echo "missing $f" >&2; exit 2; }
done
source "$here/../../../tests/x11/xsession.sh"
source "$here/../tests/wine_desktop.sh"

wine_start_services "$wine_run"
x_start
first_paint=$X_TMP/first-paint
cc -O2 -o "$first_paint" "$here/first_paint.c" -lX11 -lXdamage || { echo "cannot build first_paint.c" >&2; exit 2; }
# A pixel right of the scene's picture: the button face once either program has painted.
face=F5F5F5
probe=(1000 700 "$face" 10000)

# start_once poll|damage PROGRAM TITLE: one start; prints "milliseconds peak_kB".
start_once() {
    local out pid ms hwm flag=()
    [[ $1 == damage ]] && flag=(--damage)
    shift
    out=$("$first_paint" "${flag[@]}" "${probe[@]}" setsid "$wine_run" "$1" 2>/dev/null </dev/null) || true
    read -r pid ms <<<"$out"
    [[ -n "$pid" && "$ms" != timeout ]] || { echo "no first paint of $1: $out" >&2; exit 1; }
    sleep 0.5
    # The process first-paint started is wine-run, a shell that waits for the program's.
    program=$(wine_process "$wine_run" "$1") || { echo "no Wine process for $1" >&2; exit 1; }
    hwm=$(x_proc_hwm_kb "$program")
    wmctrl -c "$2"
    x_wait 5 eval '! kill -0 "$pid" 2>/dev/null' || { echo "$1 did not end when closed" >&2; exit 1; }
    # The screen goes back to the root window's colour before the next start.
    x_wait 5 eval '(($(x_shot "$X_TMP/after.png"; x_count "$X_TMP/after.png" 1000 700 1 1 "#$face") == 0))'
    echo "$ms $hwm"
}

# One start of each first, not counted: the page cache and Wine's own caches warmed.
start_once poll "$selka" Form1 >/dev/null
start_once poll "$minimal" Minimal >/dev/null
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
pct() { printf '%s\n' "${@:2}" | sort -g | awk -v p="$1" '{ v[NR] = $1 } END { i = int(p * (NR - 1) + 0.5) + 1; print v[i] }'; }
missed=0
for method in poll damage; do
    ratios=() selka_ms=() minimal_ms=() selka_kb=() minimal_kb=()
    for ((i = 0; i < pairs; i++)); do
        if ((i % 2 == 0)); then
            read -r sm sk < <(start_once "$method" "$selka" Form1)
            read -r mm mk < <(start_once "$method" "$minimal" Minimal)
        else
            read -r mm mk < <(start_once "$method" "$minimal" Minimal)
            read -r sm sk < <(start_once "$method" "$selka" Form1)
        fi
        selka_ms+=("$sm") minimal_ms+=("$mm") selka_kb+=("$sk") minimal_kb+=("$mk")
        ratios+=("$(awk -v a="$sm" -v b="$mm" 'BEGIN { printf "%.3f", a / b }')")
    done
    ratio=$(median "${ratios[@]}")
    echo "exec to first paint ($method), $pairs pairs: Selka.exe $(median "${selka_ms[@]}") ms, minimal $(median "${minimal_ms[@]}") ms (medians)"
    echo "  Selka/minimal: median $ratio, 10th-90th percentile $(pct 0.1 "${ratios[@]}")-$(pct 0.9 "${ratios[@]}")," \
        "min-max $(pct 0 "${ratios[@]}")-$(pct 1 "${ratios[@]}")"
    awk -v r="$ratio" 'BEGIN { exit !(r > 1.05) }' && missed=1
done
echo "peak working set (VmHWM): Selka.exe $(median "${selka_kb[@]}") kB, minimal $(median "${minimal_kb[@]}") kB (medians)"

# The ride: Selka's CPU over ride_s seconds of it, per step.
cpu_ns() { # the time all threads of the process have spent on a CPU, in nanoseconds
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'
}
x_launch "$X_TMP/ride" "$wine_run" "$selka"
x_wait 10 x_window_id Form1 >/dev/null || { echo "no scene for the ride" >&2; exit 1; }
sleep 1
xdotool mousemove 583 247 click --repeat 2 --delay 80 1
sleep 0.8
xdotool mousemove 588 468 click 1
x_wait 5 x_window_id Inventory >/dev/null || { echo "no inventory for the ride" >&2; exit 1; }
read -r ix iy _ < <(x_geometry "$(x_window_id Inventory)")
sleep 0.6
x_shot "$X_TMP/before-ride.png"
xdotool mousemove $((ix + 51)) $((iy + 43)) click 1
sleep 0.3
x_shot "$X_TMP/ride.png"
(($(x_differ "$X_TMP/before-ride.png" "$X_TMP/ride.png" 560 200 80 200) > 500)) ||
    { echo "the ride did not start" >&2; exit 1; }
ride_pid=$(wine_process "$wine_run" "$selka") || { echo "no Selka.exe process for the ride" >&2; exit 1; }
before=$(cpu_ns "$ride_pid")
xvfb_before=$(cpu_ns "${X_PIDS[0]}")
sleep "$ride_s"
after=$(cpu_ns "$ride_pid")
xvfb_after=$(cpu_ns "${X_PIDS[0]}")
steps=$((ride_s * 10))
echo "one ride step (100 ms): Selka.exe $(awk -v n=$((after - before)) -v s=$steps 'BEGIN { printf "%.3f", n / s / 1e6 }') ms of CPU," \
    "Xvfb $(awk -v n=$((xvfb_after - xvfb_before)) -v s=$steps 'BEGIN { printf "%.3f", n / s / 1e6 }') ms (mean of $steps steps)"
wmctrl -c Inventory
wmctrl -c Form1
x_wait 5 eval '! x_running' || { echo "Selka did not end after the ride" >&2; exit 1; }
wine_end_desktop "$wine_run"

if ((!smoke && missed)); then
    echo "goal missed: Selka.exe's first paint is more than 1.05 times the minimal program's"
    exit 1
fi
