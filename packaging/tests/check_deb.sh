#!/usr/bin/env bash
# Builds the Debian package from a build tree with CPack, then checks it as dpkg would see it:
# its name and control fields, its Depends (the packages that hold the libraries the executable
# needs, computed from it, and the fonts' packages), its files, what lintian says of it, and the
# unpacked game played through the real-window test.
#
# Usage: check_deb.sh BUILD_DIR SCRATCH_DIR VERSION REAL_WINDOW_TEST
set -euo pipefail

build=${1:?usage: check_deb.sh BUILD_DIR SCRATCH_DIR VERSION REAL_WINDOW_TEST}
scratch=${2:?}
version=${3:?}
real_window_test=${4:?}
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    die "cpack failed: $(cat "$scratch/cpack.log")"
arch=$(dpkg --print-architecture)
deb="$scratch/out/selka_${version}_$arch.deb"
[[ -f "$deb" ]] || die "no $(basename "$deb"); cpack made: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
fields=(Package=selka "Version=$version" "Architecture=$arch" Section=games)
for pair in "${fields[@]}"; do
    [[ "$(field "${pair%%=*}")" == "${pair#*=}" ]] ||
        die "control field ${pair%%=*} is '$(field "${pair%%=*}")', not '${pair#*=}'"
done
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || die "no maintainer address: $(field Maintainer)"
[[ -n "$(field Description)" ]] || die "no description"
[[ -z "$(field Homepage)" ]] || die "a homepage that points nowhere: $(field Homepage)"

# Every error and warning of lintian fails the package; it says this line when run as root.
lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
    die "lintian: $(grep -v '^running with root privileges' "$scratch/lintian.log")"

# The files, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort >"$scratch/files"
{
    echo usr/games/Selka
    echo "usr/share/applications/$app_id.desktop"
    echo usr/share/doc/selka/changelog.gz
    echo usr/share/doc/selka/copyright
    echo usr/share/man/man6/Selka.6.gz
    for size in "${icon_sizes[@]}"; do echo "usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"; done
    echo "usr/share/metainfo/$app_id.metainfo.xml"
} | sort >"$scratch/expected-files"
diff -u "$scratch/expected-files" "$scratch/files" >&2 || die "the package holds other files"

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
check_desktop_files "$root/usr" "$version" games
file -b "$root/usr/games/Selka" | grep -q ', stripped' || die "the packaged executable is not stripped"
# The desktop entry starts the game by name: /usr/games is on the PATH that a user's login gets.
if [[ -f /etc/login.defs ]]; then
    grep -Eq '^ENV_PATH[[:space:]]+(PATH=)?([^:]*:)*/usr/games(:|$)' /etc/login.defs ||
        die "/usr/games is not on a user's PATH here: $(grep '^ENV_PATH' /etc/login.defs)"
fi
# The changelog entry is this version's.
[[ "$(zcat "$root/usr/share/doc/selka/changelog.gz" | head -n 1)" == "selka ($version) "* ]] ||
    die "the changelog's first entry is not $version: $(zcat "$root/usr/share/doc/selka/changelog.gz")"

# Depends: the fonts' packages, and one entry for each package that holds a library the
# executable is linked against, as this system's dpkg database says, and no other.
depends=$(field Depends)
echo "Depends: $depends"
tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ *$//; /^$/d' >"$scratch/depends-entries"
fonts=$(grep '^fonts-' "$scratch/depends-entries" | sort)
[[ "$fonts" == $'fonts-dejavu-core\nfonts-liberation | fonts-liberation2' ]] ||
    die "Depends does not name the fonts' packages: $depends"
grep -v '^fonts-' "$scratch/depends-entries" | awk '{ print $1 }' | sort -u >"$scratch/depends"
# The windows and the fonts' faces come from shared libraries whatever else is linked in.
for package in libsdl2-2.0-0 libfontconfig1; do
    grep -qx "$package" "$scratch/depends" || die "Depends lacks $package: $depends"
done
: >"$scratch/needed-packages"
readelf -d "$root/usr/games/Selka" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | while read -r lib; do
    # "name => path (address)", or "path (address)" for the dynamic loader.
    path=$(ldd "$root/usr/games/Selka" | awk -v l="$lib" '$1 == l && $2 == "=>" { print $3; exit }
        $1 ~ ("/" l "$") { print $1; exit }')
    [[ -n "$path" ]] || die "ldd does not resolve $lib"
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null ||
        dpkg -S "/usr$path" 2>/dev/null) || die "no package holds $path"
    echo "${owner%%:*}" >>"$scratch/needed-packages"
done
sort -u -o "$scratch/needed-packages" "$scratch/needed-packages"
diff -u "$scratch/needed-packages" "$scratch/depends" >&2 ||
    die "Depends is not the set of packages holding the linked libraries"

# The unpacked game, played as a person would.
bash "$real_window_test" "$root/usr/games/Selka" "$scratch/artefacts" >"$scratch/real-window.log" 2>&1 ||
    die "the unpacked Selka fails the real-window test: $(tail -n 20 "$scratch/real-window.log")"
echo "PASS: $(basename "$deb")"
