#!/usr/bin/env bash
# Fails when a coroutine awaits anything but a named local (see Sources/AppModel/ModelClock.h), and
# names the places. Allowed operands: `name`, `*name`, `std::move(name)`.
# Usage: scripts/check-awaits.sh
set -euo pipefail
cd "$(dirname "$0")/.."
places=$(git ls-files -z -- '*.h' '*.cpp' | xargs -0 perl -0777 -ne '
  s{//[^\n]*}{}g;
  while (/(?<!operator )\bco_await\b\s*+(?!(?:\*|std::move\()?[A-Za-z_]\w*\)?\s*[;)])/g) {
    my $line = 1 + (substr($_, 0, $-[0]) =~ tr/\n//);
    print "$ARGV:$line\n";
  }')
[ -z "$places" ] && exit 0
printf '%s\n' "$places" | sed 's/^/  /' >&2
echo "check-awaits: these co_await an expression; hold the task or future in a named local first" >&2
exit 1
