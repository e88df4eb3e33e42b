#!/usr/bin/env bash
# Sets Ruvo up (packages, build, the handler of ruvo: links) and starts the application.
# Usage: scripts/run.sh [build-folder] [ruvo: links...]   (default folder: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
if [ $# -gt 0 ] && [[ $1 != ruvo:* ]]; then
  build=$1
  shift
fi
"$top/scripts/setup.sh" "$build"
exec "$build/App/ruvo" "$@"
