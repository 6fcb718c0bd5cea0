#!/usr/bin/env bash
# Installs what is missing, builds the web page (build/web/site/) and serves it on 127.0.0.1.
# Usage: scripts/web.sh [PORT]   (8000 by default; Ctrl+C stops the server)
set -euo pipefail
usage="usage: scripts/web.sh [PORT]   (a port from 1 to 65535, 8000 by default)"
case ${1:-} in
-h | --help) echo "$usage"; exit 0 ;;
esac
port=${1:-8000}
if (($# > 1)) || [[ ! $port =~ ^[0-9]{1,5}$ ]] || ((10#$port < 1 || 10#$port > 65535)); then
    echo "$usage" >&2
    exit 2
fi
port=$((10#$port))
cd "$(dirname "$0")/.."
./scripts/setup.sh --web
cmake --preset web >/dev/null
cmake --build --preset web
echo "web: Selka is at http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
