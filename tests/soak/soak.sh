#!/usr/bin/env bash
# A seeded random player for the real Selka on a private Xvfb display with openbox. Round after
# round it moves, clicks and double-clicks anywhere (with a bias towards the few spots that
# react), presses keys, and closes the windows through the window manager, in any order. After
# each round it checks that the program still runs or has ended in a normal way, that no
# sanitizer report was written, and that the windows on screen are only those that can be shown
# at that point of the demo. When the program ends it is started again.
#
# Usage: soak.sh SELKA_BINARY SECONDS [SEED]
#   The same seed gives the same random choices in the same order; what they meet depends on the
#   windows on screen at the time, and their timing on the machine. The seed is printed.
#   SOAK_FAULT_DIR: where the evidence of a fault is kept (default: ./soak-fault-SEED).
#   SOAK_LOG: a file to keep the log of every action in (it is written in any case, and kept
#   with the evidence of each fault).
#   SOAK_KEEP_GOING=1: after a fault, keep its evidence, start the program again and go on; the
#   summary then counts the faults.
# Exit status 0 when no fault was found; 1 otherwise, with the evidence of each fault kept.
set -euo pipefail

selka=$(realpath "${1:?usage: soak.sh SELKA_BINARY SECONDS [SEED]}")
duration_s=${2:?usage: soak.sh SELKA_BINARY SECONDS [SEED]}
seed=${3:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
fault_dir=$(realpath -m "${SOAK_FAULT_DIR:-$PWD/soak-fault-$seed}")
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../x11/xsession.sh"

RANDOM=$seed

# Screen rectangles (x y w h) of the spots that react, on a 1024x768 screen at 96 dpi.
board=(560 232 46 30)      # Image4, the surfboard in the scene
water=(80 176 473 273)     # Image2
inventory=(536 456 105 25) # Label2
item=(8 16 86 54)          # Image1 of the inventory, in its client area
screen_w=1024
screen_h=768

start_timeout_s=20       # an instrumented build starts slowly on a loaded machine
end_grace_ms=3000        # from the last window closing or the box going away to the exit
ride_to_box_ms=5000      # from the click on the item to the message window, at the least
box_margin_ms=300        # clock granularity of the rounds
max_run_rounds=250       # then the player gives up and closes the windows

# Figures for the summary.
runs=0 rounds=0 moves=0 clicks=0 double_clicks=0 keys=0 waits=0
closes_inventory=0 closes_scene=0 closes_active=0 ends_box=0 ends_close=0

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# rnd N: sets R to a random number in [0, N). Never called in a subshell, so the sequence of
# numbers depends on the seed alone.
rnd() { R=$((RANDOM % $1)); }

log() { echo "$(($(now_ms) - soak_start_ms)) run $runs round $rounds: $*" >>"$action_log"; }

keep_going=${SOAK_KEEP_GOING:-0}
faults=0

# fault MESSAGE: keeps the evidence and ends the soak; with SOAK_KEEP_GOING it kills what is left
# of this run of the program instead, and the caller returns at once so that the main loop starts
# the next run.
fault() {
    faults=$((faults + 1))
    local dir="$fault_dir/$faults"
    mkdir -p "$dir"
    cp "$action_log" "$dir/actions.log" 2>/dev/null || true
    mv "$X_TMP"/reports/* "$dir/" 2>/dev/null || true
    cp "$X_TMP/selka-$runs.err" "$dir/" 2>/dev/null || true
    x_shot "$dir/screen.png" 2>/dev/null || true
    wmctrl -l >"$dir/windows.txt" 2>/dev/null || true
    {
        echo "FAULT: $*"
        echo "seed $seed, run $runs, round $rounds; reproduce with: $0 $selka $duration_s $seed"
        echo "last actions:"
        grep " run $runs round" "$action_log" | tail -n 15
        echo "evidence kept in $dir"
    } >&2
    echo "FAULT: $*" >>"$fault_dir/faults.txt"
    ((keep_going == 1)) || exit 1
    # End what is left of this run and go on with a new one.
    kill -KILL -- "-$X_PID" 2>/dev/null || kill -KILL "$X_PID" 2>/dev/null || true
    wait "$X_PID" 2>/dev/null || true
    forget_pid "$X_PID"
    X_PID=""
    x_wait 5 eval '[[ -z "$(program_windows)" ]]' || true
    fault_in_run=1
}

# X resource ids carry the id of their client above the low 21 bits; the window manager's own
# windows (openbox asks there whether to kill a client that does not answer its pings) share the
# prefix of the window that announces the window manager.
client_mask=$((~0x1FFFFF))
wm_client() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{ print $NF }')
    wm_prefix=$((check & client_mask))
}

# Sets `titles` to the titles of the program's windows on screen, one per line, and
# `wm_prompts` to the ids of the window manager's own windows.
read_titles() {
    local id rest
    titles="" wm_prompts=()
    while read -r id _ _ rest; do
        [[ -n "$id" ]] || continue
        if (((id & client_mask) == wm_prefix)); then
            wm_prompts+=("$id")
        else
            titles+="$rest"$'\n'
        fi
    done < <(wmctrl -l)
    titles=${titles%$'\n'}
}

# program_windows: prints the program's windows on screen (none once it has ended).
program_windows() {
    read_titles
    printf '%s' "$titles"
}

# count_title TITLE: how many windows on screen carry TITLE exactly.
count_title() { [[ -z "$titles" ]] && echo 0 || grep -cxF "$1" <<<"$titles" || true; }

reports_written() { compgen -G "$X_TMP/reports/*" >/dev/null; }

# Drops an ended process from the list that x_stop signals, so that a reused id is never hit.
forget_pid() {
    local kept=() pid
    for pid in "${X_PIDS[@]}"; do [[ "$pid" == "$1" ]] || kept+=("$pid"); done
    X_PIDS=("${kept[@]}")
}

start_selka() {
    runs=$((runs + 1))
    # Half the runs are played patiently, with few window closes, so that rides come to an end.
    rnd 2
    patient=$R
    x_launch "$X_TMP/selka-$runs" "$selka"
    log "start pid $X_PID, patient $patient"
    # What the player has done in this run, as far as the windows on screen depend on it.
    run_first_round=$rounds
    clicked=0              # a click was sent since the start
    scene_seen=0 scene_gone=0
    inventory_first_ms=-1  # start of the round in which the inventory was first on screen
    box_seen=0 box_gone_ms=-1
    last_close_ms=-1
    empty_since_ms=-1
    x_wait "$start_timeout_s" x_window_id Form1 >/dev/null ||
        { fault "no window titled Form1 within $start_timeout_s s of the start"; return 0; }
}

# The scene's client area is the whole screen; the inventory's comes from the window itself.
inventory_origin() {
    local id
    id=$(x_window_id Inventory) || return 1
    read -r ix iy _ _ < <(x_geometry "$id")
    [[ -n "$ix" && -n "$iy" ]]
}

point_in() {
    local -n r=$1
    rnd "${r[2]}"
    px=$((r[0] + R))
    rnd "${r[3]}"
    py=$((r[1] + R))
}

point_anywhere() {
    rnd $screen_w
    px=$R
    rnd $screen_h
    py=$R
}

# One random action. Weights out of 100.
act() {
    local choice
    rnd 100
    choice=$R
    if ((rounds - run_first_round >= max_run_rounds)); then
        # A run that has lost its board can never end by the ride: give up on it.
        rnd 2
        choice=$((R == 0 ? 74 : 78))
    elif ((patient == 1 && choice >= 74 && choice < 80)); then
        # A patient player closes a window one time in five and plays on instead.
        rnd 5
        ((R == 0)) || choice=62
    fi
    if ((choice < 20)); then
        point_anywhere
        xdotool mousemove "$px" "$py"
        moves=$((moves + 1))
        log "move $px $py"
    elif ((choice < 32)); then
        point_anywhere
        xdotool mousemove "$px" "$py" click 1
        moves=$((moves + 1)) clicks=$((clicks + 1)) clicked=1
        log "click $px $py"
    elif ((choice < 38)); then
        point_anywhere
        xdotool mousemove "$px" "$py" click --repeat 2 --delay 80 1
        moves=$((moves + 1)) double_clicks=$((double_clicks + 1)) clicked=1
        log "double-click $px $py"
    elif ((choice < 54)); then
        # The board and the water: the remarks, the pick-up.
        if ((choice < 50)); then point_in board; else point_in water; fi
        rnd 3
        if ((R == 0)); then
            xdotool mousemove "$px" "$py"
            moves=$((moves + 1))
            log "move to the board or the water $px $py"
        elif ((R == 1)); then
            xdotool mousemove "$px" "$py" click 1
            moves=$((moves + 1)) clicks=$((clicks + 1)) clicked=1
            log "click the board or the water $px $py"
        else
            xdotool mousemove "$px" "$py" click --repeat 2 --delay 80 1
            moves=$((moves + 1)) double_clicks=$((double_clicks + 1)) clicked=1
            log "double-click the board or the water $px $py"
        fi
    elif ((choice < 62)); then
        point_in inventory
        xdotool mousemove "$px" "$py" click 1
        moves=$((moves + 1)) clicks=$((clicks + 1)) clicked=1
        log "click Inventory $px $py"
    elif ((choice < 74)); then
        # The item in the inventory window, where there is one on screen.
        point_in item
        rnd 3
        local kind=$R
        if inventory_origin; then
            px=$((ix + px)) py=$((iy + py))
            if ((kind == 0)); then
                xdotool mousemove "$px" "$py"
                moves=$((moves + 1))
                log "move to the item $px $py"
            else
                xdotool mousemove "$px" "$py" click 1
                moves=$((moves + 1)) clicks=$((clicks + 1)) clicked=1
                log "click the item $px $py"
            fi
        else
            log "no inventory to point at"
        fi
    elif ((choice < 78)); then
        wmctrl -F -c Inventory || true
        closes_inventory=$((closes_inventory + 1)) last_close_ms=$(now_ms)
        log "close Inventory"
    elif ((choice < 79)); then
        wmctrl -F -c Form1 || true
        closes_scene=$((closes_scene + 1)) last_close_ms=$(now_ms)
        log "close Form1"
    elif ((choice < 80)); then
        wmctrl -c :ACTIVE: || true
        closes_active=$((closes_active + 1)) last_close_ms=$(now_ms)
        log "close the active window"
    elif ((choice < 86)); then
        # Return dismisses the message window, which keeps the focus; half the time activate it
        # first all the same, as a player might by clicking it.
        rnd 2
        if ((R == 0)); then wmctrl -F -a Selka 2>/dev/null || true; fi
        xdotool key Return
        keys=$((keys + 1))
        log "key Return"
    elif ((choice < 88)); then
        local names=(Escape space a Tab)
        rnd ${#names[@]}
        xdotool key "${names[R]}"
        keys=$((keys + 1))
        log "key ${names[R]}"
    else
        rnd 2500
        sleep "$((R / 1000)).$(printf %03d $((R % 1000)))"
        waits=$((waits + 1))
        log "wait $R ms"
    fi
}

# After a round: the process runs with windows that can be on screen, or it has ended well.
check() {
    local round_start_ms=$1 t
    t=$(now_ms)
    ended=0
    if [[ -z "$X_PID" ]]; then
        ended=1 # ended by a fault
        return 0
    fi
    reports_written && { fault "a sanitizer report was written"; return 0; }
    if kill -0 "$X_PID" 2>/dev/null; then
        read_titles
        local scene box inv other
        scene=$(count_title Form1)
        inv=$(count_title Inventory)
        box=$(count_title Selka)
        other=0
        [[ -z "$titles" ]] || other=$(grep -cvxE 'Form1|Inventory|Selka' <<<"$titles" || true)
        ((other == 0)) || { fault "a window of an unknown title: $titles"; return 0; }
        ((scene <= 1 && inv <= 1)) || { fault "a window is on screen twice: $titles"; return 0; }
        # No timer runs while the message window is up: a second one cannot open.
        ((box <= 1)) || { fault "two message windows: $titles"; return 0; }
        # The program answers the window manager's pings at all times, so the window manager
        # never asks whether to kill it.
        ((${#wm_prompts[@]} == 0)) ||
            { fault "a window of the window manager's own is up (the program does not respond?)"; return 0; }

        if ((scene == 1)); then
            ((scene_gone == 0)) || { fault "the scene came back after it was closed"; return 0; }
            scene_seen=1
        elif ((scene_seen == 1)); then
            scene_gone=1
        fi
        if ((inv == 1 && inventory_first_ms < 0)); then
            ((clicked == 1)) || { fault "the inventory came on screen before any click"; return 0; }
            inventory_first_ms=$round_start_ms
        fi
        if ((box == 1)); then
            ((inventory_first_ms >= 0)) || { fault "the message window came without a ride"; return 0; }
            ((t - inventory_first_ms >= ride_to_box_ms - box_margin_ms)) ||
                { fault "the message window came $((t - inventory_first_ms)) ms after the inventory first showed, sooner than a ride allows"; return 0; }
            box_seen=1
        elif ((box_seen == 1 && box_gone_ms < 0)); then
            box_gone_ms=$t
        fi
        if ((box_gone_ms >= 0 && t - box_gone_ms > end_grace_ms)); then
            { fault "the program runs on $((t - box_gone_ms)) ms after its message window went away"; return 0; }
        fi
        if [[ -z "$titles" ]]; then
            ((empty_since_ms >= 0)) || empty_since_ms=$t
            ((t - empty_since_ms <= end_grace_ms)) ||
                { fault "the program runs with no window on screen for $((t - empty_since_ms)) ms"; return 0; }
        else
            empty_since_ms=-1
        fi
        return 0
    fi

    # The process has ended: by the message window after a ride, or by the user closing windows.
    local status=0
    wait "$X_PID" || status=$?
    forget_pid "$X_PID"
    log "ended with status $status"
    ((status == 0)) || { fault "Selka ended with status $status"; return 0; }
    reports_written && { fault "a sanitizer report was written"; return 0; }
    [[ ! -s "$X_TMP/selka-$runs.err" ]] ||
        { fault "Selka wrote on stderr: $(head -c 2000 "$X_TMP/selka-$runs.err")"; return 0; }
    if ((box_seen == 1)); then
        ends_box=$((ends_box + 1))
    elif ((scene_gone == 1 || (last_close_ms >= 0 && t - last_close_ms <= end_grace_ms))); then
        ends_close=$((ends_close + 1))
    elif ((inventory_first_ms >= 0 && t - inventory_first_ms >= ride_to_box_ms)); then
        # A box that came and went between two rounds.
        ends_box=$((ends_box + 1))
    else
        { fault "Selka ended with the scene on screen, no window closed and no ride"; return 0; }
    fi
    x_wait 2 eval '[[ -z "$(program_windows)" ]]' || { fault "windows left after the end: $(wmctrl -l)"; return 0; }
    ended=1
}

x_start
wm_client
mkdir -p "$X_TMP/reports"
export ASAN_OPTIONS="log_path=$X_TMP/reports/asan:detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "${BASH_SOURCE[0]}")")/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$X_TMP/reports/ubsan:print_stacktrace=1:halt_on_error=1"
action_log=$(realpath -m "${SOAK_LOG:-$X_TMP/actions.log}")
: >"$action_log"
soak_start_ms=$(now_ms)
deadline_ms=$((soak_start_ms + duration_s * 1000))
echo "soak: seed $seed, $duration_s s, display $DISPLAY"

start_selka
while (($(now_ms) < deadline_ms)); do
    rounds=$((rounds + 1))
    round_start_ms=$(now_ms)
    act
    rnd 150
    sleep "$(printf '0.%03d' "$R")"
    fault_in_run=0
    check "$round_start_ms"
    ((ended == 0 && fault_in_run == 0)) || start_selka
done

# Finish the last run the way a user would, so that it too is checked at its end.
for title in Selka Inventory Form1; do wmctrl -F -c "$title" 2>/dev/null || true; done
last_close_ms=$(now_ms)
x_wait 10 eval '! kill -0 "$X_PID" 2>/dev/null' || fault "Selka did not end when its windows were closed"
check "$(now_ms)"

elapsed_s=$((($(now_ms) - soak_start_ms) / 1000))
events=$((moves + clicks + double_clicks + keys))
closes=$((closes_inventory + closes_scene + closes_active))
echo "soak: seed $seed, $elapsed_s s, $runs runs, $rounds rounds, $events events sent" \
    "($moves moves, $clicks clicks, $double_clicks double clicks, $keys keys), $waits waits," \
    "$closes window closes ($closes_inventory Inventory, $closes_scene Form1, $closes_active active)," \
    "ends: $ends_box by the message window, $ends_close by closing windows; faults: $faults"
((faults == 0)) || { echo "soak: the faults are listed in $fault_dir/faults.txt" >&2; exit 1; }
