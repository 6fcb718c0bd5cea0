#!/usr/bin/env bash
# Installs what is missing, builds the web page (build/web/site/) and serves it on 127.0.0.1.
# Usage: scripts/web.sh [PORT]   (8000 by default; Ctrl+C stops the server)
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --web
cmake --preset web >/dev/null
cmake --build --preset web
port=${1:-8000}
echo "web: Selka is at http://127.0.0.1:$port/"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/site
