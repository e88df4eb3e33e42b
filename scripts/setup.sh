#!/usr/bin/env bash
# Installs what Ruvo needs from Debian 12, configures and builds it in parallel, and registers the
# built program as the user's handler of ruvo: links.
# Usage: scripts/setup.sh [build-folder]   (default: build)
#        scripts/setup.sh --packages         (the packages only)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
packages_only=false
if [ "${1:-}" = --packages ]; then
  packages_only=true
  shift
fi
build=${1:-$top/build}

packages=(
  build-essential cmake ninja-build pkg-config lld
  # the layout check of .ci/run (scripts/check-format.sh)
  clang-format
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libicu-dev libplist-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # the application model and its event loop; the core libraries link no Qt
  qt6-base-dev qcoro-qt6-dev
  # the views: Qt's xcb connection for the Alt monitor and the system-wide hot key, and the one
  # font that renders pin
  libxcb1-dev libxcb-keysyms1-dev libxcb-xinput-dev fonts-inter
  # fuzzing (scripts/fuzz.sh)
  afl++
  # what the tests run for real
  python3 memcached redis-server podman runc busybox-static curl procps iproute2 openssl
  # a real X server, keyboard and window manager for the view tests (Alt monitor, hot key, window activation),
  # and a desktop settings manager that publishes the animation switch (reduce motion)
  xvfb xdotool openbox xterm xsettingsd
  # a private session bus for the file manager test (revealing a folder)
  dbus-daemon
  # the keychain stand-in asks the Secret Service through it
  libsecret-tools
  # files, folders and URLs open through the desktop's handler; ruvo: links reach the application
  xdg-utils
  # the application's tests and benchmark run it on a real X server with a window manager and a tray
  trayer
  # xprop: the desktop panel's and the widget's tests read window states as the window manager shows them
  x11-utils
)
# node and npm run the tests' node projects; keep an installed Node.js when there is one.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null || true
    apt-get install -y -q "${missing[@]}" >/dev/null
  else
    echo "setup: missing Debian packages: ${missing[*]}" >&2
    echo "setup: install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
$packages_only && exit 0

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)"
"$top/scripts/register-url-handler.sh" "$(cd "$build" && pwd)/App/ruvo"
