# Checks shared by the installation test and the package test. Sourced, not run.

app_id=io.github.selka.Selka
icon_sizes=(16 32 48 64 128)

die() {
    echo "FAIL: $*" >&2
    exit 1
}

# desktop_key FILE KEY: the value of KEY in the [Desktop Entry] group.
desktop_key() {
    awk -F= -v k="$2" '/^\[/ { group = $0 } group == "[Desktop Entry]" && $1 == k {
        sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# check_desktop_files PREFIX VERSION BINDIR: the files under PREFIX (the equivalent of /usr) that
# make Selka a desktop program, each valid on its own and consistent with the others, with the
# executable in PREFIX/BINDIR.
check_desktop_files() {
    local prefix=$1 version=$2 bindir=$3
    local desktop="$prefix/share/applications/$app_id.desktop"
    local metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
    local manual="$prefix/share/man/man6/Selka.6.gz"
    local exe="$prefix/$bindir/Selka" out size icon exec_line

    [[ -x "$exe" && -f "$exe" ]] || die "no executable $bindir/Selka"
    [[ -f "$desktop" ]] || die "no desktop entry share/applications/$app_id.desktop"
    [[ -f "$metainfo" ]] || die "no AppStream metadata share/metainfo/$app_id.metainfo.xml"
    [[ -f "$prefix/share/doc/selka/copyright" ]] || die "no share/doc/selka/copyright"

    out=$(desktop-file-validate "$desktop" 2>&1) || die "desktop-file-validate: $out"
    [[ -z "$out" ]] || die "desktop-file-validate has remarks: $out"
    # With its network checks on: the metadata names no address that they would have to reach.
    out=$(appstreamcli validate --no-color "$metainfo" 2>&1) || die "appstreamcli validate: $out"
    ! grep -Eq '(https?|ftp)://' "$metainfo" || die "metainfo names an address: $(grep -E '://' "$metainfo")"

    # The manual page, compressed as Debian wants it, reads without a warning from groff or man.
    [[ -f "$manual" ]] || die "no manual page share/man/man6/Selka.6.gz"
    [[ "$(file -b "$manual")" == "gzip compressed data, max compression"* ]] ||
        die "the manual page is not gzip -9 without a name or time stamp: $(file -b "$manual")"
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null) ||
        die "man cannot format the manual page: $out"
    [[ -z "$out" ]] || die "the manual page has warnings: $out"
    out=$(lexgrog "$manual") || die "lexgrog finds no NAME line: $out"
    [[ "$out" == *'"Selka - '* ]] || die "the manual page's NAME line is not Selka's: $out"

    # The entry as a menu shows it: a game launched without a terminal by the bare name of the
    # installed executable, with the theme icon of the same id.
    local -A expected=([Type]=Application [Name]=Selka [Exec]=Selka [Icon]=$app_id
        [Terminal]=false [Categories]="Game;AdventureGame;")
    local key
    for key in "${!expected[@]}"; do
        [[ "$(desktop_key "$desktop" "$key")" == "${expected[$key]}" ]] ||
            die "desktop entry: $key is '$(desktop_key "$desktop" "$key")', not '${expected[$key]}'"
    done
    exec_line=$(desktop_key "$desktop" Exec)
    [[ -x "$prefix/$bindir/${exec_line%% *}" ]] || die "Exec=$exec_line names no installed executable"

    for size in "${icon_sizes[@]}"; do
        icon="$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png"
        [[ -f "$icon" ]] || die "no icon ${size}x$size"
        out=$(identify -format '%m %wx%h' "$icon") || die "unreadable icon $icon"
        [[ "$out" == "PNG ${size}x$size" ]] || die "icon ${size}x$size is $out"
    done

    # The metadata points at the installed entry and executable and carries the project version.
    grep -q "<id>$app_id</id>" "$metainfo" || die "metainfo: id is not $app_id"
    grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        die "metainfo: the launchable is not $app_id.desktop"
    grep -q "<binary>${exec_line%% *}</binary>" "$metainfo" ||
        die "metainfo: provides no binary ${exec_line%% *}"
    grep -q "<release version=\"$version\"" "$metainfo" || die "metainfo: no release $version"
    grep -q '<project_license>MIT</project_license>' "$metainfo" || die "metainfo: not MIT"
    grep -q '<content_rating type="oars-1.1"' "$metainfo" || die "metainfo: no content rating"
}
