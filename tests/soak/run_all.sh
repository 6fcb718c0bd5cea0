#!/usr/bin/env bash
# The long runs of the random player, all at once: on X11, Wayland under weston and under sway
# (the dev build, under AddressSanitizer and UndefinedBehaviorSanitizer), on Windows under Wine
# (the windows build) and on the web page in headless Chromium (the web build). Each platform has
# a play run, which starts the program again whenever it ends, and a memory run, which keeps one
# process for the whole time; then a table sums them up.
#
# Usage: run_all.sh SECONDS [SEED]
#   The runs' seeds are SEED + 1, SEED + 2, ... (SEED is random when not given, and printed).
#   Builds: build/dev, build/windows and build/web of the source tree, or SOAK_DEV (the Selka
#   binary), SOAK_WINDOWS (Selka.exe; its build's wine-run beside bin/) and SOAK_WEB (the site).
#   SOAK_RESULTS: where the logs, summaries and evidence go (default ./soak-results).
#   SOAK_PLATFORMS: the platforms to run (default "x11 weston sway wine web").
# Memory at minute 5 needs runs of more than 10 minutes; shorter runs take the sample at a third
# of the run instead (the table says which second). Exit status 0 when no run found a fault.
set -uo pipefail

here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
root=$(realpath "$here/../..")
seconds=${1:?usage: run_all.sh SECONDS [SEED]}
seed=${2:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
results=$(realpath -m "${SOAK_RESULTS:-$PWD/soak-results}")
dev=${SOAK_DEV:-$root/build/dev/bin/Selka}
windows=${SOAK_WINDOWS:-$root/build/windows/bin/Selka.exe}
web=${SOAK_WEB:-$root/build/web/site}
platforms=(${SOAK_PLATFORMS:-x11 weston sway wine web})
mkdir -p "$results"
echo "run_all: $seconds s on ${platforms[*]}, seeds from $seed, results in $results"

pids=() names=()
n=0
for platform in "${platforms[@]}"; do
    case $platform in
    x11 | weston | sway) program=$dev ;;
    wine) program=$windows ;;
    web) program=$web ;;
    *) echo "run_all: no such platform: $platform" >&2 && exit 2 ;;
    esac
    [[ -e $program ]] || { echo "run_all: no build for $platform: $program" >&2 && exit 2; }
    for mode in play memory; do
        n=$((n + 1))
        name=$platform-$mode
        extra=()
        # Each Wine prefix shows its windows on one display: each run has a prefix of its own,
        # and the build's stays free for its tests.
        [[ $platform == wine ]] &&
            extra=(SOAK_WINE_PREFIX="$(realpath -m "$(dirname "$program")/../wine-prefix-soak-$mode")")
        env SOAK_MODE=$mode SOAK_KEEP_GOING=1 SOAK_SUMMARY="$results/$name.summary" \
            SOAK_FAULT_DIR="$results/$name-faults" SOAK_LOG="$results/$name.actions" "${extra[@]}" \
            "$here/soak.sh" "$platform" "$program" "$seconds" $((seed + n)) >"$results/$name.log" 2>&1 &
        pids+=($!) names+=("$name")
    done
done

status=0
for i in "${!pids[@]}"; do
    wait "${pids[i]}" || status=1
done

# The table.
printf '\n| %-14s | %6s | %6s | %5s | %5s | %6s | %10s | %8s | %6s | %-22s | %-13s |\n' platform rounds starts \
    "box" close signal compositor "given up" faults "memory at minute 5" "at the end"
printf '|%s|\n' "----------------|--------|--------|-------|-------|--------|------------|----------|--------|------------------------|---------------"
for name in "${names[@]}"; do
    f=$results/$name.summary
    if [[ ! -f $f ]]; then
        printf '| %-14s | %s |\n' "$name" "no summary: see $results/$name.log"
        status=1
        continue
    fi
    unset rounds starts ends_box ends_close ends_signal ends_display given_up faults memory_base_s memory_base_kb memory_end_kb
    source "$f"
    base="" end=""
    if [[ -n ${memory_base_kb:-} ]]; then
        base="$memory_base_kb kB (at ${memory_base_s} s)"
        end="$memory_end_kb kB"
    fi
    printf '| %-14s | %6s | %6s | %5s | %5s | %6s | %10s | %8s | %6s | %-22s | %-13s |\n' "$name" "$rounds" "$starts" \
        "$ends_box" "$ends_close" "$ends_signal" "$ends_display" "$given_up" "$faults" "$base" "$end"
    ((faults == 0)) || status=1
done
echo
echo "Ends: box = by the message window, close = by closing windows, signal = by SIGTERM (status 0),"
echo "compositor = the player ended the compositor (status 1 and its one line); given up = a run"
echo "that had lost its board and could not be closed (the page), started afresh."
exit $status
