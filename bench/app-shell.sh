#!/usr/bin/env bash
# Runs the application benchmark: time to the tray icon, CPU over a minute with the popover closed and
# open, resident memory after one and after ten minutes of polling; then with ten running items, CPU over
# a minute closed and open (open beside the floor program of ten small animations) and resident memory over
# 30 minutes open (about 55 minutes in all).
# Usage: bench/app-shell.sh [--short] [build-folder]   (--short: 10 s of CPU, memory at 20 s and 120 s, and
# over 3 minutes with the items)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --short ]; then
  export RUVO_BENCH_CPU_SECONDS=10 RUVO_BENCH_RSS_FIRST_SECONDS=20 RUVO_BENCH_RSS_LAST_SECONDS=120 \
    RUVO_BENCH_ITEMS_CPU_SECONDS=10 RUVO_BENCH_ITEMS_RSS_SECONDS=180
  shift
fi
build=${1:-$top/build}
cmake --build "$build" --target ruvo ruvo_app_shell_bench >/dev/null
exec "$build/bench/App/ruvo_app_shell_bench" --benchmark_counters_tabular=true
