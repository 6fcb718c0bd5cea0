# How the random player (soak.sh) reaches Selka as a native Wayland client under weston or sway,
# each nested in a private Xvfb (tests/wayland/compositors.sh), driven by xdotool on that Xvfb.
#
# weston draws no frames: the program's own frame has the buttons, the title bar and the resize
# edges, and weston's debug scene graph tells which windows are on screen and where. sway frames
# the windows itself with a title bar alone: its windows are listed, moved, resized, made full
# screen, put away on the scratchpad and brought back through its own commands. The player also
# ends the compositor now and then; the program must then end with status 1 and its one line, and
# a new compositor starts.
#
# Sourced by soak.sh after tests/x11/xsession.sh and tests/wayland/compositors.sh; it sets
# `platform` and `program`.

screen_w=1024 screen_h=768
selka=$program
# The frame the program draws at scale 1: a border of 4 and a title bar of 18 with a row under
# it; the buttons' middles lie 13 below the top, and 14 (close), 35 (maximize) and 54
# (minimize) left of the right edge.
frame_side=4 frame_top=23
# The rules docs/desktops.md gives sway's players: the inventory floats over the scene, and the scene
# loses the title bar sway gives tiled windows.
sway_rules='for_window [app_id="io.github.selka.Selka" title="Inventory"] floating enable
for_window [app_id="io.github.selka.Selka" title="Form1"] border none'
lsan_options=""

d_session() {
    [[ -n $lsan_options ]] || lsan_options=$LSAN_OPTIONS
    export LSAN_OPTIONS=$lsan_options # c_start points it at a copy for sway's user
    if [[ $platform == weston ]]; then
        C_WESTON_DEBUG=1 c_start weston "$screen_w" "$screen_h"
    else
        c_start sway "$screen_w" "$screen_h" 1 "$sway_rules"
    fi
    compositor_pid=${X_PIDS[1]}
    disown "$compositor_pid" 2>/dev/null || true # the shell reports no kill of it
}

# d_restart_display: a new Xvfb and compositor after the player ended the last.
d_restart_display() {
    x_stop
    d_session
}

d_launch() { c_launch "$1" native "$selka"; }
d_running() { kill -0 "$X_PID" 2>/dev/null; }
d_status() {
    status=0
    wait "$X_PID" || status=$?
    x_forget "$X_PID"
}
d_kill() {
    kill -KILL "$X_PID" 2>/dev/null || true
    wait "$X_PID" 2>/dev/null || true
    x_forget "$X_PID"
    # A fault found after the player ended the compositor: a new one for the next run.
    if ! kill -0 "$compositor_pid" 2>/dev/null; then
        d_restart_display
        return 0
    fi
    x_wait 10 eval 'd_titles; [[ -z $titles ]]' || true
}

# views: prints "TITLE X Y W H" of each of the program's windows on screen, frame included under
# weston, the content alone under sway.
views() {
    if [[ $platform == weston ]]; then
        timeout 5 weston-debug scene-graph 2>/dev/null | awk '
            /role xdg_toplevel/ && /of io.github.selka.Selka/ {
                t = $0; sub(/.*top-level window \047/, "", t); sub(/\047 of io.github.selka.Selka.*/, "", t); want = 1; next }
            want && /position:/ { gsub(/[(),>-]/, " "); print t, $2, $3, $4 - $2, $5 - $3; want = 0 }'
    else
        c_swaymsg -t get_tree 2>/dev/null | jq -r '
            recurse(.nodes[]?, .floating_nodes[]?) | select(.pid != null and .name != null)
            | "\(.name) \(.rect.x + .window_rect.x) \(.rect.y + .window_rect.y) \(.window_rect.width) \(.window_rect.height)"'
    fi
}

d_titles() {
    local t
    titles="" wm_prompts=()
    while read -r t _; do titles+="$t"$'\n'; done < <(views)
    titles=${titles%$'\n'}
}

# view TITLE: sets vx vy vw vh to the window's place (frame included under weston).
view() {
    local t
    while read -r t vx vy vw vh; do [[ $t == "$1" ]] && return 0; done < <(views)
    return 1
}

d_rect() {
    view "$1" || return 1
    rx=$vx ry=$vy rw=$vw rh=$vh rk=1000
    if [[ $platform == weston && $1 != Form1 ]]; then
        rx=$((vx + frame_side)) ry=$((vy + frame_top)) rw=$((vw - 2 * frame_side)) rh=$((vh - frame_top - frame_side))
    fi
}

# on_screen X Y: sets ox oy to the point, moved onto the output (a window may lie partly off it).
on_screen() {
    ox=$(($1 < 0 ? 0 : $1 >= screen_w ? screen_w - 1 : $1))
    oy=$(($2 < 0 ? 0 : $2 >= screen_h ? screen_h - 1 : $2))
}
d_move() { on_screen "$1" "$2" && xdotool mousemove "$ox" "$oy" || true; }
d_click() { on_screen "$1" "$2" && xdotool mousemove "$ox" "$oy" sleep 0.03 click 1 || true; }
d_dblclick() { on_screen "$1" "$2" && xdotool mousemove "$ox" "$oy" sleep 0.03 click --repeat 2 --delay 80 1 || true; }
d_key() { xdotool key "$1" || true; }
drag() {
    local ax ay
    on_screen "$1" "$2"
    ax=$ox ay=$oy
    on_screen "$3" "$4"
    xdotool mousemove "$ax" "$ay" sleep 0.03 mousedown 1 sleep 0.05 mousemove $(((ax + ox) / 2)) $(((ay + oy) / 2)) \
        sleep 0.05 mousemove "$ox" "$oy" sleep 0.05 mouseup 1 || true
}
sway_do() { c_swaymsg "[title=\"^$1\$\"] $2" >/dev/null 2>&1; }

d_close() {
    view "$1" || return 1
    if [[ $platform == sway ]]; then
        sway_do "$1" kill
    elif [[ $1 != Form1 ]]; then
        # Its close button, where it lies on the output.
        local cx=$((vx + vw - 14)) cy=$((vy + 13))
        ((cx >= 0 && cx < screen_w && cy >= 0 && cy < screen_h)) || return 1
        d_click "$cx" "$cy"
    else
        return 1 # weston has no command that closes a window
    fi
}
d_close_active() { [[ $platform == sway ]] && c_swaymsg kill >/dev/null 2>&1; }
d_activate_message() {
    view Selka || return 0
    if [[ $platform == sway ]]; then sway_do Selka focus; else d_click $((vx + 40)) $((vy + 13)); fi
}

d_frame() {
    view Inventory || { [[ $1 == restore && $platform == weston ]] && weston_switch; return 1; }
    rnd 400
    local dx=$((R - 200)) dy w h
    rnd 300
    dy=$((R - 150))
    rnd 500
    w=$((120 + R))
    rnd 300
    h=$((40 + R))
    if [[ $platform == sway ]]; then
        case $1 in
        move) sway_do Inventory "move position $((vx + dx < 0 ? 0 : vx + dx)) $((vy + dy < 0 ? 0 : vy + dy))" ;;
        resize) sway_do Inventory "resize set $w $h" ;;
        maximize) sway_do Inventory "fullscreen toggle" ;;
        minimize) sway_do Inventory "move scratchpad" ;;
        restore) sway_do Inventory "scratchpad show" || sway_do Inventory "fullscreen disable" ;;
        esac
        return 0
    fi
    case $1 in
    move) drag $((vx + 60)) $((vy + 13)) $((vx + 60 + dx)) $((vy + 13 + dy)) ;;
    resize) drag $((vx + vw - 2)) $((vy + vh - 2)) $((vx + w)) $((vy + h)) ;;
    maximize | restore) d_click $((vx + vw - 35)) $((vy + 13)) ;; # maximize, or restore
    minimize) d_click $((vx + vw - 54)) $((vy + 13)) ;;
    esac
}

# weston_switch: weston's window switcher (Super+Tab) brings back a minimized window.
weston_switch() { xdotool keydown super key Tab sleep 0.1 keyup super; }

d_move_message() {
    view Selka || return 1
    rnd 600
    local dx=$((R - 300))
    rnd 400
    local dy=$((R - 200))
    if [[ $platform == sway ]]; then
        sway_do Selka "move position $((vx + dx < 0 ? 0 : vx + dx)) $((vy + dy < 0 ? 0 : vy + dy))"
    else
        drag $((vx + 40)) $((vy + 13)) $((vx + 40 + dx)) $((vy + 13 + dy))
    fi
}

d_turn() { return 1; }
d_signal() { kill -TERM "$X_PID" 2>/dev/null; }
# d_end_display: the compositor ended by SIGTERM or SIGKILL (`display_end` says which). The
# program's grace starts once the compositor is gone: one that takes SIGTERM slowly is killed.
d_end_display() {
    rnd 2
    local sig=$((R == 0 ? 15 : 9))
    display_end="SIG$(kill -l "$sig")"
    kill "-$sig" -- "-$compositor_pid" 2>/dev/null || kill "-$sig" "$compositor_pid"
    if ! x_wait 10 eval '! kill -0 "$compositor_pid" 2>/dev/null'; then
        display_end+=", then SIGKILL after 10 s"
        kill -KILL -- "-$compositor_pid" 2>/dev/null || kill -KILL "$compositor_pid"
        x_wait 10 eval '! kill -0 "$compositor_pid" 2>/dev/null' || true
    fi
}
d_memory_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$X_PID/status"; }
d_shot() { c_shot "$1"; }
d_windows_dump() { views; }

# d_finish: closes what can be closed; under weston, which cannot close the scene, SIGTERM ends
# the program.
d_finish() {
    local title
    for title in Selka Inventory Form1; do d_close "$title" 2>/dev/null || true; done
    if [[ $platform == weston ]]; then
        sleep 0.5
        kill -TERM "$X_PID" 2>/dev/null && signalled=1
    fi
    return 0
}
