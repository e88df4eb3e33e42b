#!/usr/bin/env bash
# Fails when a tracked C++ file (*.h, *.cpp) is not laid out as the committed .clang-format says, and
# names the files. Usage: scripts/check-format.sh   (clang-format 14, installed by scripts/setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
# Another major version lays out some lines differently and would fail files nobody touched.
format=clang-format
command -v clang-format-14 >/dev/null && format=clang-format-14
command -v "$format" >/dev/null || { echo "check-format: clang-format is missing; scripts/setup.sh installs it" >&2; exit 1; }
version=$("$format" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
[ "$version" = 14 ] || { echo "check-format: needs clang-format 14, found ${version:-an unknown version} ($format)" >&2; exit 1; }

if report=$(git ls-files -z -- '*.h' '*.cpp' | xargs -0 "$format" --dry-run --Werror 2>&1); then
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
