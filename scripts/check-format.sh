#!/usr/bin/env bash
# Fails when a tracked C++ file (*.h, *.cpp) is not laid out as the committed .clang-format says, and
# names the files. Usage: scripts/check-format.sh   (clang-format 14, installed by scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing; scripts/setup.sh installs it" >&2; exit 1; }

if report=$(git ls-files -z -- '*.h' '*.cpp' | xargs -0 clang-format --dry-run --Werror 2>&1); then
  exit 0
fi
files=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -z "$files" ]; then
  printf '%s\n' "$report" >&2
  echo "check-format: clang-format failed" >&2
  exit 1
fi
printf '%s\n' "$files" | sed 's/^/  /' >&2
echo "check-format: $(printf '%s\n' "$files" | wc -l) files are not laid out as .clang-format says; run clang-format -i on them" >&2
exit 1
