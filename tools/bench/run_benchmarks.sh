#!/usr/bin/env bash
# Start-up time, peak memory and CPU use of the real Selka beside a minimal SDL2 program, in the
# same run, on a private Xvfb display with openbox. A timed tool run; CTest runs it only with
# --smoke.
#
# Usage: tools/bench/run_benchmarks.sh [--smoke] [--raw FILE] BUILD_DIR [RUNS]
#   BUILD_DIR holds bin/Selka, bin/selka-minimal-sdl, bin/selka-bench-exec, bin/selka-bench-evict
#   and lib/selka-first-frame-probe.so (a Release build is the one to measure). RUNS (30) is the
#   number of starts of each program in each of three rounds: on a 1024x768 screen, on a
#   3840x2160 screen, and on 1024x768 with a cold page cache. --raw appends every start to FILE
#   as "round program pair first_frame_ms peak_kB". --smoke makes 2 starts and 1 s of idling and
#   judges no goal: it shows that everything can be measured.
#
# Each pair of starts runs the two programs one after the other, in turns first; each start is
# timed from exec to the return of its first present (SDL_UpdateWindowSurface[Rects]), by a
# preloaded probe, so that the game carries no measuring code. The programs run on one CPU, the X
# server and the window manager on another, this script on the rest. The figures are medians, and
# Selka/minimal of each pair, whose median and 10th to 90th percentile are given.
#
# Before each cold start, every file that either program opened in a first traced start (the
# executables, the shared libraries, the fonts, fontconfig's files) is dropped from the page cache
# with posix_fadvise(POSIX_FADV_DONTNEED), and nothing else; what the X server and the window
# manager map themselves (the C library, Xlib) stays cached, and the figure for that is printed.
#
# Goals, judged on each round: the first frame at most 1.0 times the minimal program's and peak
# memory (VmHWM) at most 1.1 times (medians of the pairs' ratios); no wake-up at all over 10 s of
# idling; under 1% CPU during the ride. Exits 1 when a goal is missed (but for --smoke) or when
# something could not be measured.
set -euo pipefail

smoke=0
raw=""
while [[ $# -gt 0 && $1 == --* ]]; do
    case $1 in
    --smoke) smoke=1 ;;
    --raw) raw=$(realpath "${2:?--raw needs a file}") && shift ;;
    *) echo "unknown option $1" >&2 && exit 2 ;;
    esac
    shift
done
usage="usage: run_benchmarks.sh [--smoke] [--raw FILE] BUILD_DIR [RUNS]"
build=$(realpath "${1:?$usage}")
runs=${2:-30}
idle_s=10
if ((smoke)); then
    runs=${2:-2}
    idle_s=1
fi
selka=$build/bin/Selka
minimal=$build/bin/selka-minimal-sdl
launcher=$build/bin/selka-bench-exec
evict=$build/bin/selka-bench-evict
probe=$build/lib/selka-first-frame-probe.so
for f in "$selka" "$minimal" "$launcher" "$evict" "$probe"; do
    [[ -e "$f" ]] || { echo "missing $f" >&2; exit 2; }
done
# The probe must bring no runtime of its own into the programs it measures.
if readelf -d "$probe" | grep NEEDED | grep -qv 'libc\.so'; then
    echo "$probe needs more than libc" >&2
    exit 2
fi
command -v strace >/dev/null || { echo "the cold round needs strace (apt-get install strace)" >&2; exit 2; }
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/x11/xsession.sh"
failed=0
results=$(mktemp -d /tmp/selka-bench.XXXXXX)
trap 'x_stop; rm -rf "$results"' EXIT

# The programs' CPU is the last one this script may use, the X server's the one before; this
# script keeps to the others (the X server's too when there are only two).
cpus=()
while read -r range; do
    for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cpus+=("$c"); done
done < <(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status | tr ',' '\n')
((${#cpus[@]} >= 2)) || { echo "needs two CPUs" >&2; exit 2; }
program_cpu=${cpus[-1]}
x_cpu=${cpus[-2]}
others=$(IFS=,; echo "${cpus[*]:0:${#cpus[@]}-1}")
taskset -pc "$others" $$ >/dev/null

# bench_x_start WIDTHxHEIGHT: a new Xvfb at that size and openbox, both on the X server's CPU.
bench_x_start() {
    X_TMP=$(mktemp -d /tmp/selka-x.XXXXXX)
    taskset -c "$x_cpu" Xvfb -displayfd 3 -screen 0 "$1x24" -dpi 96 -nolisten tcp -noreset \
        3>"$X_TMP/display" >"$X_TMP/xvfb.log" 2>&1 &
    X_PIDS+=($!)
    x_wait 10 test -s "$X_TMP/display" || x_die "Xvfb did not start: $(cat "$X_TMP/xvfb.log")"
    export DISPLAY=":$(head -n1 "$X_TMP/display")"
    setsid taskset -c "$x_cpu" openbox --sm-disable >"$X_TMP/openbox.log" 2>&1 &
    X_PIDS+=($!)
    x_wait 10 eval 'wmctrl -m >/dev/null 2>&1 && xprop -root _NET_CLIENT_LIST | grep -q "window id"' ||
        x_die "openbox did not start on $DISPLAY: $(cat "$X_TMP/openbox.log"); Xvfb: $(cat "$X_TMP/xvfb.log")"
    sleep 0.1
}

program_of() { [[ $1 == selka ]] && echo "$selka" || echo "$minimal"; }

# launch NAME [WRAPPER...]: starts the program NAME (selka or minimal) on the programs' CPU under
# the probe, through WRAPPER if given; waits for its first frame; sets PID and FIRST_MS.
launch() {
    local name=$1 log="$results/frame"
    shift
    rm -f "$log"
    x_launch "$results/$name" "$@" taskset -c "$program_cpu" env LD_PRELOAD="$probe" \
        SELKA_BENCH_FRAME_LOG="$log" "$launcher" "$(program_of "$name")"
    PID=$X_PID
    x_wait 10 test -s "$log" || x_die "$name presented no frame: $(cat "$results/$name.err")"
    FIRST_MS=$(awk '{ printf "%.2f", $1 / 1e6 }' "$log")
}

# finish PID: ends the program and its process group at once (nothing is kept that needs a clean
# exit) and reaps it,
# then lets the X server and the window manager settle.
finish() {
    kill -KILL -- -"$1" 2>/dev/null || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
    x_forget "$1"
    sleep 0.2
}

# cpu_ns PID / wakeups PID: CPU time used so far (ns) and voluntary context switches, all threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat | awk '{ t += $1 } END { print t }'; }
wakeups() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches:/ { n += $2 } END { print n }'; }

# stats FILE: "median p10 p90" of the numbers in FILE, interpolating between ranks.
stats() {
    sort -g "$1" | awk '{ v[NR - 1] = $1 }
        function q(p,   r, i) { r = p * (NR - 1); i = int(r); return v[i] + (r - i) * (v[i + 1] - v[i]) }
        END { printf "%g %g %g\n", q(0.5), q(0.1), q(0.9) }'
}

verdict() { # verdict DESCRIPTION CONDITION(awk expression)
    if awk "BEGIN { exit !($2) }"; then
        echo "  ok    $1"
    else
        echo "  MISS  $1"
        ((smoke)) || failed=1
    fi
}

# list_files NAME: the regular files that the program opens or executes in a traced start,
# outside /proc, /sys, /dev and this script's scratch directories; one a line.
list_files() {
    local trace="$results/trace"
    launch "$1" strace -f -z -qq -e trace=open,openat,execve -o "$trace"
    finish "$PID"
    sed -n 's/^[0-9]* *\(open\|openat\|execve\)([^"]*"\([^"]*\)".*/\2/p' "$trace" | sort -u |
        while read -r f; do
            [[ -f $f && $f != /proc/* && $f != /sys/* && $f != /dev/* && $f != /tmp/selka-* ]] &&
                echo "$f"
        done
}

# run_round LABEL SIZE COLD: RUNS pairs of starts, then both programs idle, then the ride.
run_round() {
    local label=$1 size=$2 cold=$3 i name first second
    bench_x_start "$size"
    local round="$results/$label"
    mkdir -p "$round"
    local files=()
    if ((cold)); then
        mapfile -t files < <(list_files minimal; list_files selka)
        mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)
    else
        # A first start of each fills the page cache and fontconfig's cache; it is not counted.
        for name in minimal selka; do
            launch "$name"
            finish "$PID"
        done
    fi
    cold_start() { if ((cold)); then "$evict" "${files[@]}" | awk '{ print $3 }' >>"$round/cached"; fi; }

    for ((i = 0; i < runs; i++)); do
        first=minimal second=selka
        ((i % 2)) && first=selka second=minimal
        for name in $first $second; do
            cold_start
            launch "$name"
            echo "$FIRST_MS" >>"$round/$name.first"
            # The window manager maximizes and exposes the window just after the first frame.
            sleep 0.3
            x_proc_hwm_kb "$PID" >>"$round/$name.hwm"
            finish "$PID"
            [[ -z $raw ]] || echo "$label $name $i $FIRST_MS $(tail -n1 "$round/$name.hwm")" >>"$raw"
        done
        paste "$round/selka.first" "$round/minimal.first" | tail -n1 |
            awk '{ print $1 / $2 }' >>"$round/first.ratio"
        paste "$round/selka.hwm" "$round/minimal.hwm" | tail -n1 |
            awk '{ print $1 / $2 }' >>"$round/hwm.ratio"
    done

    # Idling: both programs at once, from 1 s after their first frames.
    local min_pid selka_pid
    cold_start
    launch minimal
    min_pid=$PID
    cold_start
    launch selka
    selka_pid=$PID
    sleep 1
    local m_ns m_wake s_ns s_wake
    m_ns=$(cpu_ns "$min_pid") m_wake=$(wakeups "$min_pid")
    s_ns=$(cpu_ns "$selka_pid") s_wake=$(wakeups "$selka_pid")
    sleep "$idle_s"
    echo "$((($(cpu_ns "$min_pid") - m_ns) / 1000)) $(($(wakeups "$min_pid") - m_wake))" \
        >"$round/minimal.idle"
    echo "$((($(cpu_ns "$selka_pid") - s_ns) / 1000)) $(($(wakeups "$selka_pid") - s_wake))" \
        >"$round/selka.idle"

    # The ride: from the click on the board in the inventory to the message box. The board at
    # 560,232 46x30; Inventory at 536,456 105x25; the board in the inventory at 8,16 86x54 of its
    # client area.
    xdotool mousemove 583 247
    sleep 0.1
    xdotool click --repeat 2 --delay 80 1
    sleep 0.1
    xdotool mousemove 588 468 click 1
    if x_wait 5 x_window_id Inventory >/dev/null; then
        local ix iy wall0 wall_ns
        read -r ix iy _ < <(x_geometry "$(x_window_id Inventory)")
        sleep 0.3
        m_ns=$(cpu_ns "$min_pid") s_ns=$(cpu_ns "$selka_pid") wall0=$(date +%s%N)
        xdotool mousemove $((ix + 51)) $((iy + 43)) click 1
        if x_wait 10 x_window_id Selka >/dev/null; then
            wall_ns=$(($(date +%s%N) - wall0))
            awk -v m=$(($(cpu_ns "$min_pid") - m_ns)) -v s=$(($(cpu_ns "$selka_pid") - s_ns)) \
                -v w="$wall_ns" -v hwm="$(x_proc_hwm_kb "$selka_pid")" \
                'BEGIN { printf "%.2f %.2f %.0f %d\n", 100 * m / w, 100 * s / w, w / 1e6, hwm }' \
                >"$round/ride"
            xdotool key Return
        fi
    fi
    finish "$selka_pid"
    finish "$min_pid"
    x_stop
    X_PIDS=()
}

echo "Selka:   $selka"
echo "minimal: $minimal"
echo "$runs starts of each per round, in pairs, in turns first; programs on CPU $program_cpu, Xvfb" \
    "(24 bits, 96 dpi) and openbox on CPU $x_cpu"
rounds=("1024x768 1024x768 0" "3840x2160 3840x2160 0" "cold 1024x768 1")
for r in "${rounds[@]}"; do
    read -r label size cold <<<"$r"
    echo "round $label ..."
    run_round "$label" "$size" "$cold"
done

# The table, in Markdown.
ms() { awk -v v="$1" 'BEGIN { printf "%.1f ms", v }'; }
mb() { awk -v v="$1" 'BEGIN { printf "%.1f MB", v / 1024 }'; }
ratio() { read -r m lo hi <<<"$1"; awk -v m="$m" -v lo="$lo" -v hi="$hi" 'BEGIN { printf "%.2fx (%.2f-%.2f)", m, lo, hi }'; }
echo
echo "| round | program | first frame | peak memory (VmHWM) | idle CPU over $idle_s s | CPU during the ride |"
echo "|---|---|---|---|---|---|"
for r in "${rounds[@]}"; do
    read -r label _ _ <<<"$r"
    round="$results/$label"
    read -r m_ride s_ride ride_ms ride_hwm <"$round/ride" 2>/dev/null ||
        m_ride="-" s_ride="-" ride_ms=0 ride_hwm=0
    for name in minimal selka; do
        read -r first _ <<<"$(stats "$round/$name.first")"
        read -r hwm _ <<<"$(stats "$round/$name.hwm")"
        read -r idle_us idle_wake <"$round/$name.idle"
        if [[ $name == selka ]]; then
            first_text="$(ms "$first"), $(ratio "$(stats "$round/first.ratio")")"
            hwm_text="$(mb "$hwm"), $(ratio "$(stats "$round/hwm.ratio")")"
            ride_text="$s_ride% of $ride_ms ms; peak memory then $(mb "$ride_hwm")"
            shown=Selka
        else
            first_text=$(ms "$first") hwm_text=$(mb "$hwm") ride_text="$m_ride%" shown=minimal
        fi
        echo "| $label | $shown | $first_text | $hwm_text |" \
            "$(awk -v u="$idle_us" 'BEGIN { printf "%.1f ms", u / 1000 }'), $idle_wake wake-ups | $ride_text |"
    done
done
echo
echo "Selka's figures: median, then the median Selka/minimal of the pairs (10th-90th percentile)."
if [[ -s "$results/cold/cached" ]]; then
    read -r cached _ <<<"$(stats "$results/cold/cached")"
    echo "Cold: of the programs' files, $(mb "$cached") stayed cached (mapped by the X server," \
        "the window manager or this script), the median over the cold starts."
fi
echo
echo "Goals:"
for r in "${rounds[@]}"; do
    read -r label _ _ <<<"$r"
    round="$results/$label"
    read -r f _ <<<"$(stats "$round/first.ratio")"
    read -r h _ <<<"$(stats "$round/hwm.ratio")"
    read -r _ wake <"$round/selka.idle"
    verdict "$label: first frame Selka/minimal $(printf %.2f "$f") <= 1.0" "$f <= 1.0"
    verdict "$label: peak memory Selka/minimal $(printf %.2f "$h") <= 1.1" "$h <= 1.1"
    verdict "$label: Selka woke $wake times idling (goal 0)" "$wake == 0"
    if [[ -s "$round/ride" ]]; then
        read -r _ s_ride _ <"$round/ride"
        verdict "$label: Selka's CPU during the ride $s_ride% < 1%" "$s_ride < 1"
    else
        echo "  FAIL  $label: the ride could not be driven"
        failed=1
    fi
done
exit $failed
