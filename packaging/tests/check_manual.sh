#!/usr/bin/env bash
# Reads the manual page against the program: it formats without a warning; the keys it lists are
# those the SDL layer passes on to the program; and every exit status the program gives, with no
# display and when it is asked to end, is one the page lists, each line it prints a message under
# DIAGNOSTICS.
#
# Usage: check_manual.sh SELKA_BINARY MANUAL SDL_PLATFORM_SOURCE
set -euo pipefail

selka=$(realpath "${1:?usage: check_manual.sh SELKA_BINARY MANUAL SDL_PLATFORM_SOURCE}")
manual=${2:?}
platform_source=${3:?}
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/x11/xsession.sh"

# section NAME: the source lines of the manual's section NAME, without its heading.
section() {
    awk -v name="$1" '/^\.SH / { sub(/^\.SH +"?/, ""); sub(/"$/, ""); inside = ($0 == name); next }
        inside' "$manual"
}

out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$manual" 2>&1 >/dev/null) ||
    die "man cannot format $manual: $out"
[[ -z "$out" ]] || die "the manual page has warnings: $out"

# The keys: under KEYS, each is the word set in bold at the start of a line; in the SDL layer,
# each is a case of key_of, which gives the program the keys it reads.
declare -A key_names=([RETURN]=Return [KP_ENTER]=Enter [SPACE]=Space [ESCAPE]=Escape)
code_keys=()
while read -r sdl_key; do
    [[ -n "${key_names[$sdl_key]:-}" ]] ||
        die "the program reads SDLK_$sdl_key, which neither this check nor the manual names"
    code_keys+=("${key_names[$sdl_key]}")
done < <(awk '/^Key key_of\(/ { inside = 1 } inside && /^}/ { exit }
    inside { while (match($0, /case SDLK_[A-Z0-9_]+:/)) {
        print substr($0, RSTART + 10, RLENGTH - 11); $0 = substr($0, RSTART + RLENGTH) } }' \
    "$platform_source")
((${#code_keys[@]} > 0)) || die "no key found in key_of of $platform_source"
code_keys=$(printf '%s\n' "${code_keys[@]}" | sort -u)
manual_keys=$(section KEYS | awk '/^\.BR? / { print $2 }' | sort -u)
[[ "$manual_keys" == "$code_keys" ]] ||
    die "the manual's keys ($(echo $manual_keys)) are not the program's ($(echo $code_keys))"

# The statuses: the tags of the list under EXIT STATUS.
listed=$(section "EXIT STATUS" | awk 'tag { print $2; tag = 0 } /^\.TP/ { tag = 1 }' | sort -u)
[[ -n "$listed" ]] || die "no exit status listed"

# The messages: each tag under DIAGNOSTICS as an extended regular expression, its italic words
# (the even arguments of .BI) standing for any text.
patterns=$(section DIAGNOSTICS | awk '
    function literal(s) {
        gsub(/\\\(dq/, "\"", s); gsub(/\\-/, "-", s)
        gsub(/[][\\.*+?^$(){}|]/, "\\\\&", s)
        return s
    }
    tag && /^\.BI? / {
        macro = $1; rest = substr($0, length(macro) + 2); n = 0; word = ""; quoted = 0
        for (i = 1; i <= length(rest); i++) {
            c = substr(rest, i, 1)
            if (c == "\"") { quoted = !quoted; continue }
            if (c == " " && !quoted && macro == ".BI") { if (word != "") args[++n] = word; word = ""; continue }
            word = word c
        }
        if (word != "") args[++n] = word
        pattern = ""
        for (i = 1; i <= n; i++)
            pattern = pattern (macro == ".BI" && i % 2 == 0 ? ".+" : literal(args[i]))
        print "^" pattern "$"
    }
    { tag = /^\.T[PQ]/ }')
[[ -n "$patterns" ]] || die "no message under DIAGNOSTICS"

seen=()
# expect_listed WHAT STATUS ERR: STATUS is listed, and each line of ERR is a listed message.
expect_listed() {
    local what=$1 status=$2 err=$3 line
    grep -qx "$status" <<<"$listed" || die "$what: status $status, which the manual does not list"
    seen+=("$status")
    [[ -z "$err" ]] && return 0
    while IFS= read -r line; do
        grep -Eq -f <(echo "$patterns") <<<"$line" ||
            die "$what: the manual does not list the message: $line"
    done <<<"$err"
}

# run_selka WHAT ENV...: Selka with the environment changed by `env ENV...`, without a display;
# one line on stderr.
run_selka() {
    local what=$1 status=0 err
    shift
    err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$@" timeout 10 "$selka" 2>&1 >/dev/null) ||
        status=$?
    [[ -n "$err" && "$err" != *$'\n'* ]] || die "$what: not one line on stderr: $err"
    expect_listed "$what" "$status" "$err"
    echo "$what: status $status: $err"
}
run_selka "no display named"
run_selka "an X display nobody answers on" DISPLAY=:9999
run_selka "a driver SDL does not have" SDL_VIDEODRIVER=none-such
# With both displays named, the Wayland one is tried first, as the manual's DISPLAYS says.
both=$(run_selka "a Wayland and an X display, neither answering" WAYLAND_DISPLAY=none-such \
    DISPLAY=:9999)
echo "$both"
[[ "$both" == *": Selka: cannot open the Wayland display none-such: "*"; the X display :9999: "* ]] ||
    die "with both displays named, the Wayland display was not tried first: $both"
run_selka "a driver that shows nothing" SDL_VIDEODRIVER=offscreen

# Asked to end as soon as its scene is on screen, while it is still busy starting: a few times,
# as the moment varies.
x_start
for attempt in 1 2 3 4 5; do
    x_launch "$X_TMP/selka" "$selka"
    x_wait 10 x_window_id Form1 >/dev/null || die "no scene; stderr: $(cat "$X_TMP/selka.err")"
    kill -TERM "$X_PID"
    x_wait 5 eval '! x_running' || die "Selka did not end on SIGTERM (attempt $attempt)"
    status=0
    wait "$X_PID" || status=$?
    x_forget "$X_PID"
    expect_listed "SIGTERM" "$status" "$(cat "$X_TMP/selka.err")"
    x_wait 5 eval '! x_window_id Form1 >/dev/null' || die "the scene stayed after SIGTERM"
done
echo "SIGTERM: status $status"

# And the manual lists no status that the program was not seen to give.
[[ "$(printf '%s\n' "${seen[@]}" | sort -u)" == "$listed" ]] ||
    die "the manual lists statuses $(echo $listed), the program gave $(printf '%s ' "${seen[@]}")"
echo "PASS"
