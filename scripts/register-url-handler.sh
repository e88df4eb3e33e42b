#!/usr/bin/env bash
# Makes PROGRAM the current user's handler of "ruvo:" links: writes
# $XDG_DATA_HOME/applications/ruvo.desktop and sets it as the default with xdg-mime.
# Usage: scripts/register-url-handler.sh /absolute/path/to/ruvo
set -euo pipefail
program=${1:-}
case $program in
  /*) ;;
  *) echo "register-url-handler: give the program's absolute path" >&2; exit 64 ;;
esac
if [ ! -x "$program" ] || [ -d "$program" ]; then
  echo "register-url-handler: $program is not an executable program" >&2
  exit 66
fi

data=${XDG_DATA_HOME:-}
case $data in /*) ;; *) data=$HOME/.local/share ;; esac
applications=$data/applications

# The path as one Exec argument, by the Desktop Entry rules: quoted when it holds a reserved
# character (with " ` $ \ escaped inside the quotes; plain otherwise, as simple launchers such as
# xdg-open's own read no quotes), then escaped as a string value (\ doubled, line breaks and tabs
# written as escapes), and % doubled, so that no part of the path reads as a field code.
exec_argument() {
  local s=$1
  if [[ $s == *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?#\(\)\`]* ]]; then
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    s=${s//\`/\\\`}
    s=${s//\$/\\\$}
    s="\"$s\""
  fi
  s=${s//\\/\\\\}
  s=${s//$'\n'/\\n}
  s=${s//$'\t'/\\t}
  s=${s//$'\r'/\\r}
  s=${s//%/%%}
  printf '%s' "$s"
}

mkdir -p "$applications"
entry=$applications/ruvo.desktop
staging=$(mktemp "$applications/.ruvo.desktop.XXXXXX")
trap 'rm -f "$staging"' EXIT
cat >"$staging" <<ENTRY
[Desktop Entry]
Type=Application
Name=Ruvo
Comment=Development processes and Claude Code sessions in the system tray
Exec=$(exec_argument "$program") %u
Terminal=false
Categories=Development;
MimeType=x-scheme-handler/ruvo;
ENTRY
chmod 0644 "$staging"
mv -f "$staging" "$entry"
trap - EXIT

if command -v xdg-mime >/dev/null; then
  xdg-mime default ruvo.desktop x-scheme-handler/ruvo
else
  echo "register-url-handler: xdg-mime is missing (Debian package xdg-utils); ruvo: links are not registered" >&2
  exit 69
fi
