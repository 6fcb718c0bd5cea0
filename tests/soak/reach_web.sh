# How the random player (soak.sh) reaches the web page: web_player.cjs holds it open in headless
# Chromium and takes one command a line. A start is a fresh load of the page; the end screen is
# the program's end with status 0, an aborted program one with status 1; what the page writes as
# an error or a warning is its stderr. The in-page windows have frames of their own, used with the
# pointer. The player also turns the phone: the viewport changes between sizes and device pixel
# ratios, with touch on the phone and tablet, where clicks are taps.
#
# Sourced by soak.sh after tests/x11/xsession.sh; it sets `platform` and `program` (the site).

screen_w=1024 screen_h=768
# The viewports a turn chooses from: W H RATIO TOUCH.
views=("1024 768 1 0" "1280 800 1.5 0" "412 915 2.625 1" "915 412 2.625 1" "800 1280 2 1" "1280 800 2 1")
web_view=0
web_log=""

# web COMMAND...: sends a command to the page's player; sets `answer` to its value; fails on
# "no".
web() {
    local reply
    echo "$*" >&"${WEB[1]}"
    IFS= read -r -t 60 reply <&"${WEB[0]}" || { echo "soak: the page's player does not answer: $(tail -n 5 "$web_log")" >&2 && exit 2; }
    answer=${reply#ok}
    answer=${answer# }
    [[ $reply == ok* ]]
}

d_session() {
    local work=${SOAK_WEB_WORK:-$here/../../build/web/platforms/web/browser-test}
    # The Node packages of the browser test, installed from its lock file where they are not yet.
    local tests=$here/../../platforms/web/tests
    # One install at a time: run_all.sh starts a play run and a memory run together.
    mkdir -p "$work"
    (
        flock 9
        if [[ ! -d $work/node_modules ]] || ! cmp -s "$tests/package-lock.json" "$work/package-lock.json"; then
            cp "$tests/package.json" "$tests/package-lock.json" "$work/"
            cd "$work" && npm ci --no-audit --no-fund --loglevel=error >/dev/null
        fi
    ) 9>"$work/.install.lock" || { echo "soak: the page's player could not be installed" >&2 && exit 2; }
    web_log=$soak_tmp/web_player.log
    coproc WEB { NODE_PATH="$work/node_modules" exec node "$here/web_player.cjs" "$program" 2>"$web_log"; }
    web_pid=$WEB_PID
    trap web_end EXIT
}

# web_end: the page's player quits, closing the browser; after 5 s it is ended.
web_end() {
    local fd=${WEB[1]:-}
    if [[ -n $fd ]]; then
        echo quit >&"$fd" 2>/dev/null || true
        exec {fd}>&- || true
    fi
    for _ in $(seq 100); do kill -0 "$web_pid" 2>/dev/null || break; sleep 0.05; done
    kill "$web_pid" 2>/dev/null || true
    rm -rf "$soak_tmp"
}

d_launch() {
    web_err=$1.err
    web open "$web_err" || { echo "soak: the page does not load: $answer" >&2 && exit 2; }
    X_PID=page
}
d_running() { web state && [[ $answer == running ]]; }
d_status() {
    web state
    case $answer in
    ended) status=0 ;;
    *) status=1 ;;
    esac
}
d_kill() { :; } # the next start loads the page again
d_titles() {
    titles="" wm_prompts=()
    web titles || return 0
    titles=${answer//|/$'\n'}
}
d_rect() {
    web rect "$1" || return 1
    read -r rx ry rw rh rk <<<"$answer"
}
d_move() { web move "$1" "$2"; }
d_click() { web click "$1" "$2"; }
d_dblclick() { web dblclick "$1" "$2"; }
d_key() { web key "$1"; }

# part TITLE NAME: sets qx qy to the middle of a part of the window's frame; fails if none.
part() { web part "$1" "$2" && read -r qx qy <<<"$answer"; }

d_close() { part "$1" close && d_click "$qx" "$qy"; }
d_close_active() { return 1; }
d_activate_message() { part Selka caption && d_click "$qx" "$qy" || true; }

d_frame() {
    local fx fy fw fh
    web frame Inventory || return 1
    read -r fx fy fw fh <<<"$answer"
    rnd 400
    local dx=$((R - 200))
    rnd 300
    local dy=$((R - 150))
    rnd 500
    local w=$((120 + R))
    rnd 300
    local h=$((40 + R))
    case $1 in
    move) part Inventory caption && web drag "$qx" "$qy" $((qx + dx)) $((qy + dy)) ;;
    resize) web drag $((fx + fw - 2)) $((fy + fh - 2)) $((fx + w)) $((fy + h)) ;;
    maximize) part Inventory maximize && d_click "$qx" "$qy" ;;
    minimize) part Inventory minimize && d_click "$qx" "$qy" ;;
    restore) part Inventory restore && d_click "$qx" "$qy" ;;
    esac
}

d_move_message() {
    part Selka caption || return 1
    rnd 600
    local dx=$((R - 300))
    rnd 400
    web drag "$qx" "$qy" $((qx + dx)) $((qy + R - 200))
}

# d_turn: the phone turned, or another device: sets `turned`.
d_turn() {
    rnd ${#views[@]}
    web_view=$R
    turned=${views[web_view]}
    web view $turned
    read -r screen_w screen_h _ <<<"$turned"
}

# d_warm_up: before a memory run's baseline, the page meets the most pixels it can hold at once.
# WebAssembly memory grows, by a fifth at a time, to the most the page has ever held and never
# gives it back; so the largest canvases, and the turns of the phone that remake them while the
# old ones are still held, would otherwise show as growth whenever the player first happens on
# them. At every viewport the inventory is drawn maximized and at its own size; then, maximized,
# it goes through every turn from one viewport to another.
d_warm_up() {
    local view next i j
    for view in "${views[@]}"; do
        warm_view $view
        warm_inventory || continue
        if d_frame maximize && x_wait 5 part Inventory restore && d_frame restore; then
            log "warm up at $view: the inventory maximized and restored"
        else
            log "warm up at $view: the inventory not maximized"
        fi
    done
    for i in "${!views[@]}"; do
        for j in "${!views[@]}"; do
            ((i != j)) || continue
            warm_view ${views[i]}
            warm_inventory || continue
            part Inventory restore || { d_frame maximize && x_wait 5 part Inventory restore; } || continue
            warm_view ${views[j]}
        done
    done
    log "warm up: every turn with the inventory maximized"
    part Inventory restore && d_click "$qx" "$qy"
    d_close Inventory && last_close_ms=$(now_ms) || true
}

# warm_view W H RATIO TOUCH: the phone turned, and the scene laid out again.
warm_view() {
    web view "$@"
    screen_w=$1 screen_h=$2
    sleep 0.5 # the page takes the new viewport at its next frame
    x_wait 5 laid_out || true
}

# warm_inventory: the inventory in front, by a click in the middle of "Inventory".
warm_inventory() {
    px=$((inventory[0] + inventory[2] / 2)) py=$((inventory[1] + inventory[3] / 2))
    in_scene && d_click "$px" "$py" || return 1
    clicked=1
    x_wait 5 eval 'd_titles; [[ $titles == *Inventory* ]]'
}

# laid_out: the scene has stopped moving after a turn of the phone.
laid_out() {
    local before
    d_rect Form1 || return 1
    before=$answer
    sleep 0.3
    d_rect Form1 && [[ $answer == "$before" ]]
}
d_signal() { return 1; }
d_end_display() { return 1; }
d_memory_kb() { web memory && echo "$answer"; }
d_shot() { web shot "$1"; }
d_windows_dump() { d_titles && echo "$titles"; }

# d_finish: the page cannot close its scene; where the message window is up, its close button
# ends the demo. Fails when nothing ends the program.
d_finish() {
    d_titles
    [[ $titles == *Selka* ]] || return 1
    d_close Selka
}
