#!/usr/bin/env bash
# Installs the Debian packages Selka needs, only those that are missing.
# Usage: scripts/setup.sh [--test] [--web] [--windows]   (--test adds what the test suite needs;
# --web the web build's compiler, and with --test its browser tests' Chromium, Firefox ESR,
# WebKitGTK's WebDriver and npm; --windows the Windows build's cross compiler, Wine to run it,
# and the tools that package it)
# Safe to run any number of times; runs apt-get as root or through sudo. Before apt starts it says
# how many of the packages below are missing and which; apt's own output then shows its progress.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libx11-dev libwayland-dev wayland-protocols plasma-wayland-protocols
    libfontconfig-dev libfreetype-dev
    fonts-liberation fonts-dejavu-core
)
test=false web=false windows=false
for arg in "$@"; do
    case $arg in
    --test) test=true ;;
    --web) web=true ;;
    --windows) windows=true ;;
    *) echo "usage: $0 [--test] [--web] [--windows]" >&2; exit 2 ;;
    esac
done
if $test; then
    packages+=(
        clang libclang-rt-14-dev clang-format git
        googletest libgtest-dev libbenchmark-dev libgif-dev zlib1g-dev libstb-dev
        xvfb openbox xdotool wmctrl x11-utils x11-xserver-utils imagemagick strace weston xwayland
        sway grim jq kwin-wayland kwin-style-breeze dbus-daemon mutter xfwm4
        desktop-file-utils appstream dpkg-dev file lintian man-db valgrind fonts-urw-base35 time
    )
fi
if $web; then
    # Emscripten's optimizer needs acorn; python3 serves the page (scripts/web.sh); the page's
    # text is rasterized by stb_truetype.
    packages+=(emscripten node-acorn python3 libstb-dev)
    if $test; then
        # The browser test's three engines; WebKitGTK's WebDriver brings its MiniBrowser.
        packages+=(chromium firefox-esr webkit2gtk-driver)
        # Node from outside Debian brings its own npm.
        command -v npm >/dev/null || packages+=(npm)
    fi
fi
if $windows; then
    # mingw-w64's g++ with POSIX threads (std::thread and friends), 64-bit Wine, msitools and its
    # wixl for the installer, and zip for the portable archive.
    packages+=(g++-mingw-w64-x86-64-posix wine wine64 msitools wixl zip)
    # A window manager with a task bar, for the Wine tests of the windows' frames, and the X
    # server's damage events for the first-paint benchmark's probe.
    $test && packages+=(icewm libxdamage-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
count="${#missing[@]} packages"
[[ ${#missing[@]} -eq 1 ]] && count="1 package"
echo "setup: installing $count: ${missing[*]} (apt adds what they depend on)"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 -q update
# apt's own list of what it installs, its download progress and a line per package unpacked and
# set up; the bar at the foot of the screen only where there is a terminal to draw it on.
fancy=0
[[ -t 1 ]] && fancy=1
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 -o Dpkg::Progress-Fancy=$fancy \
    install -y --no-install-recommends "${missing[@]}"
echo "setup: installed ${missing[*]}"
