#!/usr/bin/env bash
# A seeded random player for the real Selka, on any of its platforms. Round after round it moves,
# clicks and double-clicks anywhere (with a bias towards the few spots that react), presses keys,
# moves, resizes, maximizes, minimizes, restores and closes the windows through their frames, in
# any order. After each round it checks that the program still runs or has ended in a normal
# way, that no sanitizer report was written, that nothing but the program's own listed messages
# came on stderr, and that the windows on screen are only those that can be shown at that point
# of the demo. When the program ends it is started again.
#
# The choices and the checks are the same everywhere; how the player reaches the program is in
# reach_x11.sh (X11 and Wine under openbox), reach_wayland.sh (weston, sway) and reach_web.sh
# (the page in headless Chromium).
#
# Usage: soak.sh PLATFORM PROGRAM SECONDS [SEED]
#   PLATFORM: x11, wine, weston, sway or web. PROGRAM: the Selka binary; Selka.exe for wine (the
#   build's wine-run beside its bin/ runs it, or SOAK_WINE_RUN); the site directory for web.
#   The same seed gives the same random choices in the same order; what they meet depends on the
#   windows on screen at the time, and their timing on the machine. The seed is printed.
#   SOAK_MODE=memory: one process for the whole run: the player never starts the ride, never
#   closes the scene and makes no fault of its own; the process's memory is sampled every 10 s
#   and must not grow from minute 5 to the end by more than 1 MB (2 MB on the page). In runs of
#   10 minutes or less the baseline is the sample at a third of the run instead of minute 5.
#   SOAK_FAULT_DIR: where the evidence of a fault is kept (default: ./soak-fault-SEED).
#   SOAK_LOG: a file to keep the log of every action in (it is written in any case, and kept
#   with the evidence of each fault).
#   SOAK_SUMMARY: a file to write the figures of the summary into, as NAME=VALUE lines (the
#   memory samples go beside it, its .summary replaced by .memory).
#   SOAK_KEEP_GOING=1: after a fault, keep its evidence, start the program again and go on; the
#   summary then counts the faults.
# Exit status 0 when no fault was found; 1 otherwise, with the evidence of each fault kept.
set -euo pipefail

usage="usage: soak.sh x11|wine|weston|sway|web PROGRAM SECONDS [SEED]"
platform=${1:?$usage}
program=$(realpath "${2:?$usage}")
duration_s=${3:?$usage}
seed=${4:-$(od -An -N2 -tu2 /dev/urandom | tr -d ' ')}
mode=${SOAK_MODE:-play}
fault_dir=$(realpath -m "${SOAK_FAULT_DIR:-$PWD/soak-fault-$seed}")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
source "$here/../x11/xsession.sh"
case $platform in
x11 | wine) source "$here/reach_x11.sh" ;;
weston | sway) source "$here/../wayland/compositors.sh" && source "$here/reach_wayland.sh" ;;
web) source "$here/reach_web.sh" ;;
*) echo "$usage" >&2 && exit 2 ;;
esac
[[ $mode == play || $mode == memory ]] || { echo "SOAK_MODE is play or memory" >&2 && exit 2; }

RANDOM=$seed

# Rectangles (x y w h) of the spots that react, in the scene's client area at 96 dpi.
board=(560 232 46 30)      # Image4, the surfboard in the scene
water=(80 176 473 273)     # Image2
inventory=(536 456 105 25) # Label2
item=(8 16 86 54)          # Image1 of the inventory, in its client area

start_timeout_s=30       # an instrumented build starts slowly on a loaded machine
end_grace_ms=3000        # from the last window closing or the box going away to the exit
ride_to_box_ms=5000      # from the click on the item to the message window, at the least
box_margin_ms=300        # clock granularity of the rounds
max_run_rounds=250       # then the player gives up and closes the windows
memory_every_ms=10000
[[ $platform == web ]] && memory_limit_kb=2048 || memory_limit_kb=1024

# Figures for the summary.
runs=0 rounds=0 moves=0 clicks=0 double_clicks=0 keys=0 waits=0 frame_ops=0 message_moves=0
closes_inventory=0 closes_scene=0 closes_active=0 signals=0 display_kills=0 turns=0
ends_box=0 ends_close=0 ends_signal=0 ends_display=0 given_up=0

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# rnd N: sets R to a random number in [0, N). Never called in a subshell, so the sequence of
# numbers depends on the seed alone.
rnd() { R=$((RANDOM % $1)); }

log() { echo "$(($(now_ms) - soak_start_ms)) run $runs round $rounds: $*" >>"$action_log"; }

keep_going=${SOAK_KEEP_GOING:-0}
faults=0
run_over=0 # set by fault() under SOAK_KEEP_GOING: the caller returns and a new run starts

# The messages the program may write on stderr, from the manual page's DIAGNOSTICS, as glob
# patterns (its italic words stand for any text): `fatal_lines` end the program with status 1,
# `notice_lines` come while it goes on.
fatal_lines=() notice_lines=()
read_diagnostics() {
    local line kind=fatal
    while IFS= read -r line; do
        if [[ $line == "NOTICES" ]]; then
            kind=notice
        elif [[ $kind == fatal ]]; then
            fatal_lines+=("$line")
        else
            notice_lines+=("$line")
        fi
    done < <(awk '
        /^\.SH / { on = ($2 == "DIAGNOSTICS") ; next }
        !on { next }
        /^\.PP/ { if (tags) print "NOTICES"; next }
        /^\.B / || /^\.BI / {
            line = substr($0, index($0, " ") + 1); bold = ($1 == ".B"); out = ""; i = 0
            gsub(/\\\(dq/, "\"", line)
            # .B: one literal text; .BI: bold and italic words in turn, quoted or not.
            if (bold) { gsub(/^"|"$/, "", line); out = line }
            else while (length(line)) {
                sub(/^ +/, "", line)
                if (substr(line, 1, 1) == "\"") { w = substr(line, 2); n = index(w, "\""); w = substr(w, 1, n - 1); line = substr(line, n + 2) }
                else { n = index(line, " "); if (!n) n = length(line) + 1; w = substr(line, 1, n - 1); line = substr(line, n + 1) }
                out = out ((i++ % 2 == 0) ? w : "*")
            }
            tags++; print out
        }' "$here/../../packaging/Selka.6")
    ((${#fatal_lines[@]} >= 5 && ${#notice_lines[@]} >= 2)) ||
        { echo "soak: the manual's DIAGNOSTICS could not be read" >&2 && exit 2; }
}

# stderr_fault FILE STATUS: prints what is wrong with the program's stderr for its exit status,
# if anything: every line a listed notice, and after status 1 exactly one fatal line, the last.
# While it runs (STATUS "running") a fatal line may already be there, as it is about to end.
stderr_fault() {
    local file=$1 status=$2 line pattern known fatal=0 last_fatal=0 n=0
    [[ -s $file ]] || { ((status != 1)) || echo "ended with status 1 and nothing on stderr"; return 0; }
    while IFS= read -r line || [[ -n $line ]]; do
        n=$((n + 1)) known=0 last_fatal=0
        for pattern in "${notice_lines[@]}"; do
            # shellcheck disable=SC2053
            [[ $line == $pattern ]] && known=1 && break
        done
        if ((known == 0)); then
            for pattern in "${fatal_lines[@]}"; do
                # shellcheck disable=SC2053
                [[ $line == $pattern ]] && known=1 fatal=$((fatal + 1)) last_fatal=1 && break
            done
        fi
        ((known == 1)) || { echo "an unlisted line on stderr: $line"; return 0; }
    done <"$file"
    if [[ $status == running ]]; then
        ((fatal <= 1 && (fatal == 0 || last_fatal == 1))) || echo "more than its one line of a fault on stderr: $(head -c 1000 "$file")"
    elif ((status == 1)); then
        ((fatal == 1 && last_fatal == 1)) || echo "status 1 without its one line last on stderr: $(head -c 1000 "$file")"
    elif ((fatal > 0)); then
        echo "a line of a fatal fault on stderr with status $status: $(head -c 1000 "$file")"
    fi
    return 0
}

# fault MESSAGE: keeps the evidence and ends the soak; with SOAK_KEEP_GOING it ends what is left
# of this run of the program instead, and the caller returns at once so that the main loop starts
# the next run.
fault() {
    faults=$((faults + 1))
    local dir="$fault_dir/$faults"
    mkdir -p "$dir"
    cp "$action_log" "$dir/actions.log" 2>/dev/null || true
    mv "$soak_tmp"/reports/* "$dir/" 2>/dev/null || true
    cp "$soak_tmp/selka-$runs.err" "$dir/" 2>/dev/null || true
    d_shot "$dir/screen.png" 2>/dev/null || true
    d_windows_dump >"$dir/windows.txt" 2>/dev/null || true
    # A program that runs on where it should have ended: where it is and what it waits for.
    if [[ $X_PID =~ ^[0-9]+$ ]] && kill -0 "$X_PID" 2>/dev/null; then
        {
            echo "wchan: $(cat "/proc/$X_PID/wchan" 2>/dev/null)"
            grep -E '^(State|VmRSS):' "/proc/$X_PID/status" 2>/dev/null
            command -v gdb >/dev/null && timeout 60 gdb -batch -p "$X_PID" -ex 'thread apply all bt' 2>&1 | grep -E '^(#|Thread)'
        } >"$dir/stack.txt" 2>&1
    fi
    {
        echo "FAULT: $*"
        echo "$platform, seed $seed, run $runs, round $rounds; reproduce with: SOAK_MODE=$mode $0 $platform $program $duration_s $seed"
        echo "last actions:"
        grep " run $runs round" "$action_log" | tail -n 15
        echo "evidence kept in $dir"
    } >&2
    echo "FAULT ($platform, run $runs): $*" >>"$fault_dir/faults.txt"
    ((keep_going == 1)) || { write_summary; exit 1; }
    d_kill
    run_over=1
}

reports_written() { compgen -G "$soak_tmp/reports/*" >/dev/null; }

start_selka() {
    runs=$((runs + 1)) run_over=0
    # Half the runs are played patiently, with few window closes, so that rides come to an end.
    rnd 2
    patient=$R
    d_launch "$soak_tmp/selka-$runs"
    log "start pid $X_PID, patient $patient"
    # What the player has done in this run, as far as the windows on screen depend on it.
    run_first_round=$rounds
    clicked=0              # a click was sent since the start
    scene_seen=0 scene_gone=0
    inventory_first_ms=-1  # start of the round in which the inventory was first on screen
    box_seen=0 box_gone_ms=-1
    last_close_ms=-1 signalled=0 display_killed=0
    empty_since_ms=-1
    x_wait "$start_timeout_s" eval 'd_titles; [[ $titles == *Form1* ]]' ||
        { fault "no window titled Form1 within $start_timeout_s s of the start"; return 0; }
}

# The scene's client area on screen: sets sx sy, and sk, the screen units of one pixel of the
# layout in thousandths (d_rect sets rk; 1000 but on the page, where the scene may be drawn at a
# whole scale in device pixels of another size).
scene_origin() {
    d_rect Form1 || return 1
    sx=$rx sy=$ry sk=$rk
}
# The inventory's client area on screen: sets ix iy ik.
inventory_origin() {
    d_rect Inventory || return 1
    ix=$rx iy=$ry ik=$rk
}

point_in() {
    local -n r=$1
    rnd "${r[2]}"
    px=$((r[0] + R))
    rnd "${r[3]}"
    py=$((r[1] + R))
}

point_anywhere() {
    rnd "$screen_w"
    px=$R
    rnd "$screen_h"
    py=$R
}

# In a memory run a click must not start the ride: it never lands on the inventory's item.
on_item() {
    [[ $mode == memory ]] || return 1
    inventory_origin || return 1
    ((px >= ix + (item[0] - 4) * ik / 1000 && px < ix + (item[0] + item[2] + 4) * ik / 1000 &&
        py >= iy + (item[1] - 4) * ik / 1000 && py < iy + (item[1] + item[3] + 4) * ik / 1000))
}

# A scene point: its layout position moved to where the scene is on screen.
in_scene() { scene_origin && px=$((sx + px * sk / 1000)) py=$((sy + py * sk / 1000)); }

click_kind() { # click_kind WHAT: a move, a click or a double click at px py, chosen at random
    rnd 3
    if ((R == 0)); then
        d_move "$px" "$py"
        moves=$((moves + 1))
        log "move to $1 $px $py"
    elif on_item; then
        log "no click on the item in a memory run"
    elif ((R == 1)); then
        d_click "$px" "$py"
        moves=$((moves + 1)) clicks=$((clicks + 1)) clicked=1
        log "click $1 $px $py"
    else
        d_dblclick "$px" "$py"
        moves=$((moves + 1)) double_clicks=$((double_clicks + 1)) clicked=1
        log "double-click $1 $px $py"
    fi
}

# A run that has lost its board can never end by the ride: the player closes its windows in any
# order; where the scene cannot be closed (weston, the page) it ends the program by a signal, or
# else starts afresh (the page loaded again).
give_up() {
    rnd 2
    # Closes that do not take (a frame moved off the screen) give way to the rest.
    local closing=$((rounds - run_first_round < max_run_rounds + 20))
    if ((closing && R == 0)) && d_close Inventory; then
        closes_inventory=$((closes_inventory + 1)) last_close_ms=$(now_ms)
        log "give up: close Inventory"
    elif ((closing)) && d_close Form1; then
        closes_scene=$((closes_scene + 1)) last_close_ms=$(now_ms)
        log "give up: close Form1"
    elif ((closing)) && d_close Inventory; then
        closes_inventory=$((closes_inventory + 1)) last_close_ms=$(now_ms)
        log "give up: close Inventory"
    elif d_signal; then
        signals=$((signals + 1)) signalled=1
        log "give up: SIGTERM"
    else
        log "give up: start afresh"
        given_up=$((given_up + 1))
        d_kill
        run_over=1
    fi
}

move_message() {
    if d_move_message; then
        message_moves=$((message_moves + 1))
        log "move the message window"
    else
        log "no message window to move"
    fi
}

# One random action. Weights out of 100.
act() {
    local choice
    rnd 100
    choice=$R
    if [[ $mode == play ]] && ((rounds - run_first_round >= max_run_rounds)); then
        give_up
        return 0
    elif [[ $mode == play ]] && ((patient == 1 && choice >= 74 && choice < 80)); then
        # A patient player closes a window one time in five and plays on instead.
        rnd 5
        ((R == 0)) || choice=62
    fi
    if ((choice < 20)); then
        point_anywhere
        d_move "$px" "$py"
        moves=$((moves + 1))
        log "move $px $py"
    elif ((choice < 32)); then
        point_anywhere
        if on_item; then
            log "no click on the item in a memory run"
        else
            d_click "$px" "$py"
            moves=$((moves + 1)) clicks=$((clicks + 1)) clicked=1
            log "click $px $py"
        fi
    elif ((choice < 36)); then
        point_anywhere
        if on_item; then
            log "no click on the item in a memory run"
        else
            d_dblclick "$px" "$py"
            moves=$((moves + 1)) double_clicks=$((double_clicks + 1)) clicked=1
            log "double-click $px $py"
        fi
    elif ((choice < 52)); then
        # The board and the water: the remarks, the pick-up.
        if ((choice < 48)); then point_in board; else point_in water; fi
        in_scene && click_kind "the board or the water" || log "no scene to point at"
    elif ((choice < 60)); then
        point_in inventory
        if in_scene; then
            d_click "$px" "$py"
            moves=$((moves + 1)) clicks=$((clicks + 1)) clicked=1
            log "click Inventory $px $py"
        else
            log "no scene to point at"
        fi
    elif ((choice < 70)); then
        # The item in the inventory window, where there is one on screen; a memory run only
        # points at it.
        point_in item
        rnd 3
        local kind=$R
        if inventory_origin; then
            px=$((ix + px * ik / 1000)) py=$((iy + py * ik / 1000))
            if ((kind == 0)) || [[ $mode == memory ]]; then
                d_move "$px" "$py"
                moves=$((moves + 1))
                log "move to the item $px $py"
            else
                d_click "$px" "$py"
                moves=$((moves + 1)) clicks=$((clicks + 1)) clicked=1
                log "click the item $px $py"
            fi
        else
            log "no inventory to point at"
        fi
    elif ((choice < 74)); then
        # The inventory's frame: moved, resized, maximized, minimized or restored.
        local ops=(move resize resize maximize minimize restore)
        rnd ${#ops[@]}
        local op=${ops[R]}
        if d_frame "$op"; then
            frame_ops=$((frame_ops + 1))
            log "$op the inventory"
        else
            log "no inventory to $op"
        fi
    elif ((choice < 78)); then
        if d_close Inventory; then
            closes_inventory=$((closes_inventory + 1)) last_close_ms=$(now_ms)
            log "close Inventory"
        else
            log "no Inventory to close"
        fi
    elif ((choice < 79)); then
        if [[ $mode == play ]] && d_close Form1; then
            closes_scene=$((closes_scene + 1)) last_close_ms=$(now_ms)
            log "close Form1"
        else
            move_message
        fi
    elif ((choice < 80)); then
        if [[ $mode == play ]] && d_close_active; then
            closes_active=$((closes_active + 1)) last_close_ms=$(now_ms)
            log "close the active window"
        else
            move_message
        fi
    elif ((choice < 84)); then
        # Return dismisses the message window, which keeps the focus; half the time activate it
        # first all the same, as a player might by clicking it.
        rnd 2
        if ((R == 0)); then d_activate_message || true; fi
        d_key Return
        keys=$((keys + 1))
        log "key Return"
    elif ((choice < 86)); then
        local names=(Escape space a Tab)
        rnd ${#names[@]}
        local name=${names[R]}
        d_key "$name"
        keys=$((keys + 1))
        log "key $name"
    elif ((choice < 88)); then
        move_message
    elif ((choice < 90)); then
        # What the platform can do to the program besides input: the page turns the phone;
        # a play run ends the program by a signal now and then, or the compositor under it.
        rnd 8
        if d_turn; then
            turns=$((turns + 1))
            log "turn the phone: $turned"
        elif [[ $mode == memory ]]; then
            log "nothing to turn"
        elif ((R == 0)) && d_signal; then
            signals=$((signals + 1)) signalled=1
            log "SIGTERM"
        elif ((R == 1)) && d_end_display; then
            display_kills=$((display_kills + 1)) display_killed=1
            log "end the compositor (${display_end:-})"
        else
            log "nothing to turn"
        fi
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
    reports_written && { fault "a sanitizer report was written"; return 0; }
    if d_running; then
        d_titles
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
        if [[ -s "$soak_tmp/selka-$runs.err" ]]; then
            local why
            why=$(stderr_fault "$soak_tmp/selka-$runs.err" running)
            [[ -z $why ]] || { fault "while running: $why"; return 0; }
        fi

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
            [[ $mode == play ]] || { fault "the message window came in a run that never starts the ride"; return 0; }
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
        if ((signalled == 1 || display_killed == 1)); then
            # Ended by the player: it must go within the grace.
            x_wait $((end_grace_ms / 1000)) eval '! d_running' ||
                { fault "the program runs on after $( ((signalled)) && echo SIGTERM || echo "its compositor went")"; return 0; }
        else
            return 0
        fi
    fi

    # The process has ended: by the message window after a ride, by the user closing windows, by
    # a signal (status 0), or by the compositor going (status 1 and its one line).
    local why
    d_status # sets status
    log "ended with status $status"
    [[ $mode == play ]] || { fault "the one process of a memory run ended, with status $status"; return 0; }
    reports_written && { fault "a sanitizer report was written"; return 0; }
    why=$(stderr_fault "$soak_tmp/selka-$runs.err" "$status")
    [[ -z $why ]] || { fault "$why"; return 0; }
    if ((display_killed == 1)); then
        ((status == 1)) || { fault "Selka ended with status $status, not 1, when its compositor went"; return 0; }
        ends_display=$((ends_display + 1))
    elif ((status != 0)); then
        fault "Selka ended with status $status"
        return 0
    elif ((signalled == 1)); then
        ends_signal=$((ends_signal + 1))
    elif ((box_seen == 1)); then
        ends_box=$((ends_box + 1))
    elif ((scene_gone == 1 || (last_close_ms >= 0 && t - last_close_ms <= end_grace_ms))); then
        ends_close=$((ends_close + 1))
    elif ((inventory_first_ms >= 0 && t - inventory_first_ms >= ride_to_box_ms)); then
        # A box that came and went between two rounds.
        ends_box=$((ends_box + 1))
    else
        { fault "Selka ended with the scene on screen, no window closed and no ride"; return 0; }
    fi
    x_wait 2 eval 'd_titles; [[ -z $titles ]]' || { fault "windows left after the end: $titles"; return 0; }
    ((display_killed == 0)) || d_restart_display
    ended=1
}

# count_title TITLE: how many windows on screen carry TITLE exactly.
count_title() { [[ -z "$titles" ]] && echo 0 || grep -cxF "$1" <<<"$titles" || true; }

# Memory of the one process of a memory run: "seconds kB" lines.
memory_samples=()
last_memory_ms=0
sample_memory() {
    local kb
    kb=$(d_memory_kb) || return 0
    memory_samples+=("$((($(now_ms) - soak_start_ms) / 1000)) $kb")
    echo "${memory_samples[-1]}" >>"$soak_tmp/memory.txt"
    last_memory_ms=$(now_ms)
}
# Sets memory_base (kB at minute 5, or at a third of a run of 10 minutes or less), its second
# memory_base_s, and memory_end.
memory_figures() {
    local base_s=$((duration_s > 600 ? 300 : duration_s / 3)) s kb
    memory_base="" memory_base_s="" memory_end=""
    for s in "${memory_samples[@]}"; do
        read -r s kb <<<"$s"
        [[ -z $memory_base && $s -ge $base_s ]] && memory_base=$kb memory_base_s=$s
        memory_end=$kb
    done
}

write_summary() {
    [[ -n ${SOAK_SUMMARY:-} ]] || return 0
    memory_figures
    # The memory samples beside it, "second kB" a line.
    [[ ! -f $soak_tmp/memory.txt ]] || cp "$soak_tmp/memory.txt" "${SOAK_SUMMARY%.summary}.memory"
    cat >"$SOAK_SUMMARY" <<EOF
platform=$platform
mode=$mode
seed=$seed
seconds=$((($(now_ms) - soak_start_ms) / 1000))
rounds=$rounds
starts=$runs
ends_box=$ends_box
ends_close=$ends_close
ends_signal=$ends_signal
ends_display=$ends_display
given_up=$given_up
faults=$faults
memory_base_s=$memory_base_s
memory_base_kb=$memory_base
memory_end_kb=$memory_end
EOF
}

read_diagnostics
soak_tmp=$(mktemp -d /tmp/selka-soak.XXXXXX)
mkdir -p "$soak_tmp/reports"
chmod 711 "$soak_tmp"
chmod 1777 "$soak_tmp/reports" # sway's clients run as its user
export ASAN_OPTIONS="log_path=$soak_tmp/reports/asan:detect_leaks=1:abort_on_error=0"
# In a memory run freed blocks are reused at once, so that the resident memory shows what the
# program holds rather than the sanitizer's quarantine of freed blocks (256 MB by default).
[[ $mode == memory ]] && ASAN_OPTIONS+=":quarantine_size_mb=1:thread_local_quarantine_size_kb=64"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="log_path=$soak_tmp/reports/ubsan:print_stacktrace=1:halt_on_error=1"
d_session
action_log=$(realpath -m "${SOAK_LOG:-$soak_tmp/actions.log}")
: >"$action_log"
soak_start_ms=$(now_ms)
deadline_ms=$((soak_start_ms + duration_s * 1000))
echo "soak: $platform ($mode), seed $seed, $duration_s s"

start_selka
# A platform whose memory depends on what its windows have met first meets it all, once.
[[ $mode == memory ]] && declare -F d_warm_up >/dev/null && d_warm_up
while (($(now_ms) < deadline_ms)); do
    rounds=$((rounds + 1))
    round_start_ms=$(now_ms)
    ((run_over == 0)) && act
    rnd 150
    sleep "$(printf '0.%03d' "$R")"
    if ((run_over == 0)); then check "$round_start_ms"; fi
    if ((run_over == 1 || ended == 1)); then start_selka; fi
    [[ $mode == memory ]] && (($(now_ms) - last_memory_ms >= memory_every_ms)) && sample_memory
done

# Finish the last run the way a user would, so that it too is checked at its end.
if ((run_over == 0)); then
    [[ $mode == memory ]] && sample_memory
    mode=play # the end of a memory run's process is an end like any other
    if d_finish; then
        last_close_ms=$(now_ms)
        x_wait 15 eval '! d_running' || fault "Selka did not end when its windows were closed"
    fi # else nothing ends it (the page's scene): it is checked as it runs
    ((run_over == 1)) || check "$(now_ms)"
fi
mode=${SOAK_MODE:-play}

memory_note=""
if [[ $mode == memory ]]; then
    memory_figures
    if [[ -z $memory_base ]]; then
        fault "no memory sample after ${duration_s} s / 3"
    else
        memory_note=", memory ${memory_base} kB at ${memory_base_s} s, ${memory_end} kB at the end"
        if ((memory_end - memory_base > memory_limit_kb)); then
            mkdir -p "$fault_dir" && cp "$soak_tmp/memory.txt" "$fault_dir/memory.txt"
            fault "memory grew by $((memory_end - memory_base)) kB from ${memory_base_s} s to the end (samples in $fault_dir/memory.txt)"
        fi
    fi
fi

elapsed_s=$((($(now_ms) - soak_start_ms) / 1000))
events=$((moves + clicks + double_clicks + keys))
closes=$((closes_inventory + closes_scene + closes_active))
echo "soak: $platform ($mode), seed $seed, $elapsed_s s, $runs runs, $rounds rounds, $events events sent" \
    "($moves moves, $clicks clicks, $double_clicks double clicks, $keys keys), $waits waits," \
    "$frame_ops frame operations, $message_moves message moves, $turns turns," \
    "$closes window closes ($closes_inventory Inventory, $closes_scene Form1, $closes_active active)," \
    "$signals signals, $display_kills compositor ends;" \
    "ends: $ends_box by the message window, $ends_close by closing windows, $ends_signal by a signal," \
    "$ends_display by the compositor going; $given_up runs given up; faults: $faults$memory_note"
write_summary
rm -rf "$soak_tmp"
((faults == 0)) || { echo "soak: the faults are listed in $fault_dir/faults.txt" >&2; exit 1; }
