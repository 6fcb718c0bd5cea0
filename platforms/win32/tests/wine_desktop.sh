# Helpers for the tests that show windows under Wine, sourced after tests/x11/xsession.sh.
#
# Wine's desktop process (explorer.exe /desktop) is started by the first program of a prefix that
# makes a window, on that program's display, and every later window of the prefix lives on it:
# one display per prefix at a time. These tests therefore run one at a time (a CTest resource
# lock), and each ends the desktop process it finds (left on a display that has gone) and the one
# it started.

# wine_prefix WINE_RUN: prints the prefix the build's wine-run runs programs in.
wine_prefix() { sed -n "s/^export WINEPREFIX='\(.*\)'$/\1/p" "$1"; }

# wine_pids_in PREFIX NAME: prints the ids of the Wine processes named NAME (as pgrep -x sees
# them) that run in PREFIX.
wine_pids_in() {
    local pid
    for pid in $(pgrep -x "$2"); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$1" && echo "$pid"
    done
    return 0
}

# wine_end_desktop WINE_RUN: ends the prefix's desktop process, if one runs, and waits for it.
wine_end_desktop() {
    local prefix pid
    prefix=$(wine_prefix "$1")
    for pid in $(wine_pids_in "$prefix" explorer.exe); do
        [[ "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" == *"/desktop"* ]] || continue
        kill -TERM "$pid" 2>/dev/null || continue
        for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    done
}

# wine_start_services WINE_RUN: Wine's services of the prefix, started away from any display
# (they outlive it by the server's persistence), and no desktop left from an earlier display.
wine_start_services() {
    env -u DISPLAY "$1" cmd /c exit </dev/null >/dev/null 2>&1
    wine_end_desktop "$1"
}

# wine_process WINE_RUN PROGRAM: prints the id of the Wine process that runs PROGRAM (a .exe, by
# its file name) in the build's prefix; fails if none. wine-run and the wine script before it
# are shells that wait for it.
wine_process() {
    local prefix name pid
    prefix=$(wine_prefix "$1")
    name=$(basename "$2")
    for pid in $(pgrep -f -- "$name"); do
        # The program itself, not a command line that names it (cmd /c PROGRAM): the kernel's
        # name of a Wine process is its .exe's, cut to 15 characters.
        [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == */wine/* ]] || continue
        [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == "${name:0:15}" ]] || continue
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix" || continue
        echo "$pid"
        return 0
    done
    return 1
}
