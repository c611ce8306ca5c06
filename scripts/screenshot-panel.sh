#!/usr/bin/env bash
# Screenshot of appTavolin's main screen on a 1024x600x24 virtual display.
#
#   scripts/screenshot-panel.sh [--printcored | --error] [OUT.png] [BUILD_DIR]
#
# By default the panel talks to the fake print server with a healthy printer
# (ready, ink 80/35/57 %, Wi-Fi station); with --error the same server reports
# a printer in error (cover open, no cartridge, no paper); with --printcored it talks to the
# real printcored, which runs under an empty test root on its private block.
# Everything runs under a temporary TAVOLIN_ROOT, so nothing on this machine
# is touched. OUT.png defaults to build/screenshots/panel-main.png; BUILD_DIR
# to build (it must hold appTavolin, panel_demo_server and, with --printcored,
# printcored).
set -euo pipefail

# --dialogs [OUT_DIR] [BUILD_DIR]: the panel core's dialogs that no screen
# opens (page chooser on page 2 of 3, loading at "Configuring...3", a
# two-line message box, printing at "Printing... (5 s)", paper edit), each as
# a 1024x600 PNG in OUT_DIR (default build/screenshots), drawn by
# panel_dialog_shots under a temporary TAVOLIN_ROOT.
if [ "${1:-}" = "--dialogs" ]; then
  here="$(cd "$(dirname "$0")/.." && pwd)"
  outdir="${2:-$here/build/screenshots}"
  build="${3:-$here/build}"
  shots="$(find "$build" -type f -name panel_dialog_shots -perm -u+x 2>/dev/null | head -n 1)"
  [ -n "$shots" ] || { echo "screenshot-panel: panel_dialog_shots not built in $build" >&2; exit 1; }
  mkdir -p "$outdir"
  outdir="$(cd "$outdir" && pwd)"
  root="$(mktemp -d /tmp/tavolin-shot.XXXXXX)"
  trap 'rm -rf "$root"' EXIT
  mkdir -p "$root/runtime"
  chmod 700 "$root/runtime"
  TAVOLIN_ROOT="$root" TMPDIR="$root" XDG_RUNTIME_DIR="$root/runtime" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1024x600x24" "$shots" "$outdir"
  for f in page-chooser loading message printing paperedit; do
    echo "screenshot-panel: $outdir/panel-dialog-$f.png"
  done
  exit 0
fi

# Second half: inside the virtual display, with everything in the environment.
if [ "${SHOT_INNER:-}" = 1 ]; then
  export TAVOLIN_ROOT="$SHOT_ROOT" TMPDIR="$SHOT_ROOT" XDG_RUNTIME_DIR="$SHOT_ROOT/runtime"
  export QT_QPA_PLATFORM=xcb
  server_pid=""
  status=0
  if [ -n "$SHOT_SERVER" ]; then
    "$SHOT_SERVER" >"$SHOT_ROOT/printcored.log" 2>&1 &
    server_pid=$!
    "$SHOT_GRABBER" --no-server "$SHOT_OUT" 6000 &
  else
    "$SHOT_GRABBER" $SHOT_SCENARIO "$SHOT_OUT" 5000 &
  fi
  grab_pid=$!
  sleep 1
  (cd "$SHOT_ROOT" && exec "$SHOT_APP") >"$SHOT_ROOT/appTavolin.log" 2>&1 &
  app_pid=$!
  wait "$grab_pid" || status=$?
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  exit "$status"
fi

here="$(cd "$(dirname "$0")/.." && pwd)"
use_printcored=0
scenario=""
case "${1:-}" in
  --printcored) use_printcored=1; shift ;;
  --error) scenario="--error"; shift ;;
esac
out="${1:-$here/build/screenshots/panel-main.png}"
build="${2:-$here/build}"
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

find_bin() {
  local found
  found="$(find "$build" -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1)"
  [ -n "$found" ] || { echo "screenshot-panel: $1 not built in $build" >&2; exit 1; }
  echo "$found"
}
app="$(find_bin appTavolin)"
grabber="$(find_bin panel_demo_server)"
server=""
[ "$use_printcored" = 1 ] && server="$(find_bin printcored)"

root="$(mktemp -d /tmp/tavolin-shot.XXXXXX)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/runtime"
chmod 700 "$root/runtime"

SHOT_INNER=1 SHOT_SCENARIO="$scenario" SHOT_ROOT="$root" SHOT_OUT="$out" SHOT_APP="$app" SHOT_GRABBER="$grabber" SHOT_SERVER="$server" \
  xvfb-run -a -s "-screen 0 1024x600x24" "$0"
echo "screenshot-panel: $out"
