# How the random player (soak.sh) reaches Selka on a private Xvfb display with openbox: as an X11
# program (x11), or as Selka.exe under Wine (wine), whose windows openbox frames the same way.
# Windows are found by title with wmctrl; frames are openbox's, used with the pointer; minimizing
# and restoring go through the window manager's own requests, as a task bar would.
#
# Sourced by soak.sh after tests/x11/xsession.sh; it sets `platform` and `program`.

screen_w=1024 screen_h=768
wine_run=""
if [[ $platform == wine ]]; then
    source "$here/../../platforms/win32/tests/wine_desktop.sh"
    wine_run=$(realpath "${SOAK_WINE_RUN:-$(dirname "$program")/../wine-run}")
fi

# X resource ids carry the id of their client above the low 21 bits; the window manager's own
# windows (openbox asks there whether to kill a client that does not answer its pings) share the
# prefix of the window that announces the window manager.
client_mask=$((~0x1FFFFF))

d_session() {
    if [[ $platform == wine ]]; then
        # A prefix of the soak's own, so that a second soak under Wine can run beside the tests:
        # each prefix has its one desktop process on one display.
        if [[ -n ${SOAK_WINE_PREFIX:-} ]]; then
            sed "s|^export WINEPREFIX=.*|export WINEPREFIX='$SOAK_WINE_PREFIX'|" "$wine_run" >"$soak_tmp/wine-run"
            chmod +x "$soak_tmp/wine-run"
            wine_run=$soak_tmp/wine-run
        fi
        wine_start_services "$wine_run"
    fi
    x_start
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{ print $NF }')
    wm_prefix=$((check & client_mask))
}

d_launch() {
    if [[ $platform == wine ]]; then
        x_launch "$1" "$wine_run" "$program"
    else
        x_launch "$1" "$program"
    fi
}

d_running() { kill -0 "$X_PID" 2>/dev/null; }

# d_status: reaps the ended program; sets `status`.
d_status() {
    status=0
    wait "$X_PID" || status=$?
    x_forget "$X_PID"
}

# d_kill: ends what is left of this run at once.
d_kill() {
    kill -KILL -- "-$X_PID" 2>/dev/null || kill -KILL "$X_PID" 2>/dev/null || true
    wait "$X_PID" 2>/dev/null || true
    x_forget "$X_PID"
    x_wait 10 eval 'd_titles; [[ -z $titles ]]' || true
}

# d_titles: sets `titles` to the titles of the program's windows on screen, one per line, and
# `wm_prompts` to the ids of the window manager's own windows.
d_titles() {
    local id rest
    titles="" wm_prompts=()
    while read -r id _ _ rest; do
        [[ -n "$id" ]] || continue
        if (((id & client_mask) == wm_prefix)); then
            wm_prompts+=("$id")
        else
            titles+="$rest"$'\n'
        fi
    done < <(wmctrl -l 2>/dev/null)
    titles=${titles%$'\n'}
}

# d_rect TITLE: sets rx ry rw rh to the window's client area on screen, and rk to 1000 (its
# pixels are the layout's); fails if there is none.
d_rect() {
    local id
    id=$(x_window_id "$1") || return 1
    read -r rx ry rw rh < <(x_geometry "$id")
    rk=1000
    [[ -n "$rx" && -n "$ry" ]]
}

# on_screen X Y: sets ox oy to the point, moved onto the screen (a window may lie partly off it).
on_screen() {
    ox=$(($1 < 0 ? 0 : $1 >= screen_w ? screen_w - 1 : $1))
    oy=$(($2 < 0 ? 0 : $2 >= screen_h ? screen_h - 1 : $2))
}
d_move() { on_screen "$1" "$2" && xdotool mousemove "$ox" "$oy" || true; }
d_click() { on_screen "$1" "$2" && xdotool mousemove "$ox" "$oy" click 1 || true; }
d_dblclick() { on_screen "$1" "$2" && xdotool mousemove "$ox" "$oy" click --repeat 2 --delay 80 1 || true; }
d_key() { xdotool key "$1" || true; }

# drag X Y X2 Y2: presses at X,Y, moves in steps to X2,Y2 and lets go.
drag() {
    local ax ay
    on_screen "$1" "$2"
    ax=$ox ay=$oy
    on_screen "$3" "$4"
    xdotool mousemove "$ax" "$ay" mousedown 1 sleep 0.05 mousemove $(((ax + ox) / 2)) $(((ay + oy) / 2)) \
        sleep 0.05 mousemove "$ox" "$oy" sleep 0.05 mouseup 1 || true
}

d_close() { x_window_id "$1" >/dev/null && wmctrl -F -c "$1"; }
d_close_active() { wmctrl -c :ACTIVE:; }
d_activate_message() { wmctrl -F -a Selka 2>/dev/null || true; }

# d_frame OP: moves the inventory by its title bar, resizes it by a corner of its frame,
# maximizes or restores it, minimizes it or brings it back; fails if there is no inventory.
d_frame() {
    local id fx fy fw fh top
    id=$(x_window_id Inventory) || return 1
    read -r fx fy fw fh < <(x_frame "$id")
    top=$(xprop -id "$id" _NET_FRAME_EXTENTS | awk -F' = ' '{ split($2, e, ", "); print e[3] + 0 }')
    case $1 in
    move)
        rnd 400
        local dx=$((R - 200))
        rnd 300
        drag $((fx + fw / 2)) $((fy + top / 2)) $((fx + fw / 2 + dx)) $((fy + top / 2 + R - 150))
        ;;
    resize)
        rnd 500
        local w=$((120 + R))
        rnd 300
        drag $((fx + fw - 2)) $((fy + fh - 2)) $((fx + w)) $((fy + 40 + R))
        ;;
    maximize) wmctrl -i -r "$id" -b toggle,maximized_vert,maximized_horz ;;
    minimize) xdotool windowminimize "$id" ;;
    restore) wmctrl -i -a "$id" ;;
    esac
}

# d_move_message: drags the message window by its title bar; fails if there is none.
d_move_message() {
    local id fx fy fw top
    id=$(x_window_id Selka) || return 1
    read -r fx fy fw _ < <(x_frame "$id")
    top=$(xprop -id "$id" _NET_FRAME_EXTENTS | awk -F' = ' '{ split($2, e, ", "); print e[3] + 0 }')
    rnd 600
    local dx=$((R - 300))
    rnd 400
    drag $((fx + fw / 2)) $((fy + top / 2)) $((fx + fw / 2 + dx)) $((fy + top / 2 + R - 200))
}

d_turn() { return 1; }
# SIGTERM ends the program as its manual says; under Wine the signal reaches only wine-run.
d_signal() { [[ $platform == x11 ]] && kill -TERM "$X_PID" 2>/dev/null; }
d_end_display() { return 1; }

# d_memory_kb: the program's resident memory (under Wine, the Wine process's).
d_memory_kb() {
    local pid=$X_PID
    [[ $platform == wine ]] && { pid=$(wine_process "$wine_run" "$program") || return 1; }
    awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"
}

d_shot() { x_shot "$1"; }
d_windows_dump() { wmctrl -l; }

# d_finish: closes the windows as a user would, the message window first.
d_finish() {
    local title
    for title in Selka Inventory Form1; do wmctrl -F -c "$title" 2>/dev/null || true; done
}
