#!/usr/bin/env bash
# Installs the MSI silently under Wine in the build's prefix, checks what it put where (the program,
# the Start menu shortcut, the entry in the list of installed programs), starts the installed
# program on a private display (where Xvfb and openbox are installed), then removes it all again
# silently.
# Usage: msi_test.sh WINE_RUN MSI
set -euo pipefail
wine_run=$(realpath "${1:?usage: msi_test.sh WINE_RUN MSI}")
msi=$(realpath "${2:?usage: msi_test.sh WINE_RUN MSI}")
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"
fail() { x_die "$*"; }
step() { echo "--- $*"; }

prefix=$(sed -n "s/^export WINEPREFIX='\(.*\)'$/\1/p" "$wine_run")
[[ -n "$prefix" ]] || fail "no prefix in $wine_run"
program_dir="$prefix/drive_c/Program Files/Selka"
# The Start menu of all users, or the user's own: Wine 8's msi puts a per-machine product's
# shortcuts into the latter.
shortcuts=("$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Selka.lnk"
    "$prefix/drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Selka.lnk")
msi_windows="Z:${msi//\//\\}"
log=$(mktemp -d /tmp/selka-msi.XXXXXX)
# Everything runs in a Wine session of this test's own, on its display when there is one.
trap '"$wine_run" --end-session; x_stop; rm -rf "$log"' EXIT
gui=false
if command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v wmctrl >/dev/null; then
    gui=true
    x_start
    trap '"$wine_run" --end-session; x_stop; rm -rf "$log"' EXIT
fi
"$wine_run" --end-session

# The programs that Windows lists as installed, one "{product code}|||name" a line.
installed_names() { "$wine_run" uninstaller --list | tr -d '\r' | sed -n 's/^{[^}]*}|||//p'; }

step "msiexec /i /qn installs the program, its documents and the shortcut"
"$wine_run" msiexec /i "$msi_windows" /qn /l*v "Z:${log//\//\\}\\install.log" ||
    fail "msiexec /i failed with status $?: $(tr -d '\0' <"$log/install.log" | tail -20)"
for f in Selka.exe LICENSE.txt README.txt; do
    [[ -f "$program_dir/$f" ]] || fail "$f is not in Program Files\\Selka: $(ls "$program_dir" 2>&1)"
done
shortcut=""
for s in "${shortcuts[@]}"; do [[ -f "$s" ]] && shortcut=$s; done
[[ -n "$shortcut" ]] || fail "no Start menu shortcut Selka.lnk: $(cd "$prefix/drive_c" && find . -iname '*.lnk')"
# The link names its target's path (in ANSI and in UTF-16 with its zero bytes).
tr -d '\0' <"$shortcut" | grep -aq 'Program Files\\Selka\\Selka.exe' ||
    fail "Selka.lnk does not point to Program Files\\Selka\\Selka.exe"
names=$(installed_names)
grep -qx Selka <<<"$names" || fail "Selka is not in the list of installed programs: $names"
[[ $(grep -cx Selka <<<"$names") == 1 ]] || fail "Selka is listed more than once: $names"

if $gui; then
    step "the installed Selka shows its scene, and ends with status 0 when it is closed"
    x_launch "$X_TMP/selka" "$wine_run" 'C:\Program Files\Selka\Selka.exe'
    x_wait 30 x_window_id Form1 >/dev/null || fail "no scene window: $(wmctrl -l)"
    read -r _ _ w h < <(x_geometry "$(x_window_id Form1)")
    [[ "$w x $h" == "1024 x 768" ]] || fail "the scene is $w x $h, not the whole screen"
    wmctrl -c Form1
    x_ended 0 "$X_TMP/selka" || fail "$X_END_WHY"
else
    echo "(no Xvfb, openbox or wmctrl: the installed program is not started)"
fi

step "msiexec /x /qn removes the program, the shortcut and the entry"
"$wine_run" msiexec /x "$msi_windows" /qn || fail "msiexec /x failed with status $?"
[[ ! -e "$program_dir" ]] || fail "Program Files\\Selka is still there: $(ls "$program_dir")"
[[ ! -e "$shortcut" ]] || fail "the shortcut is still there: $shortcut"
names=$(installed_names)
! grep -qx Selka <<<"$names" || fail "Selka is still in the list of installed programs"
echo "PASS"
