#!/usr/bin/env bash
# Runs a Windows program under Wine on a private Xvfb display with no window manager:
#   with_display.sh WINE_RUN PROGRAM.exe [ARGS...]
# Under Wine, a program can make windows only where there is a display.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../tests/x11/xsession.sh"
wine_run=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/wine_desktop.sh"
wine_start_services "$wine_run"
x_start --no-wm
status=0
"$wine_run" "$@" || status=$?
wine_end_desktop "$wine_run"
exit "$status"
