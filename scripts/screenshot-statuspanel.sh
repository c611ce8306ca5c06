#!/usr/bin/env bash
# Screenshots of TavolinApp, the small status panel, on a 1024x600x24
# virtual display.
#
#   scripts/screenshot-statuspanel.sh [--menu | --about] [OUT.png] [BUILD_DIR]
#
#   (default)  the status strip as TavolinApp starts
#   --menu     the menu after a click on MENU (xdotool)
#   --about    the About dialog, faded in; nothing in the program opens it, so
#              statuspanel_about_viewer (a test program) builds and runs it
#
# The program runs under a temporary TAVOLIN_ROOT with the built
# "lang_eng.qm" installed as the root's "/home/root/lang_eng.qm". Its printer
# link finds nothing on port 9999: where network namespaces are available it
# runs on a loopback of its own, so it cannot reach another program there.
# OUT.png defaults to build/screenshots/statuspanel-<shot>.png; BUILD_DIR
# (absolute or relative) to build (it must hold TavolinApp,
# statuspanel_about_viewer, panel_demo_server, which grabs the display, the
# screen check plugin and statuspanel/lang_eng.qm).
#
# Every shot is also checked as it is taken (tests/support/screen_check.h):
# a caption that does not fit its widget or a control with a hit area below
# 40 x 40 px fails the shot, unless SHOT_FAULTS_LOG names a file that collects
# the faults.
set -euo pipefail

# ---- second half: inside the virtual display ------------------------------

wait_window() {   # exact title; prints the window id
  local id
  for _ in $(seq 1 100); do
    id="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1)" || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "screenshot-statuspanel: no window \"$1\"" >&2
  return 1
}

drive() {
  local strip
  case "$SHOT" in
    strip)
      wait_window MainWindow >/dev/null || return 1
      sleep 0.5
      ;;
    menu)
      strip="$(wait_window MainWindow)" || return 1
      sleep 0.3
      xdotool mousemove --window "$strip" 962 25 click 1   # MENU
      wait_window Dialog >/dev/null || return 1
      sleep 0.5
      ;;
    about)
      wait_window "About Tavolin..." >/dev/null || return 1
      sleep 2                                             # the 1500 ms fade
      ;;
  esac
}

if [ "${SHOT_INNER:-}" = 1 ]; then
  export TAVOLIN_ROOT="$SHOT_ROOT" TMPDIR="$SHOT_ROOT" XDG_RUNTIME_DIR="$SHOT_ROOT/runtime"
  export QT_QPA_PLATFORM=xcb
  status=0
  ready="$SHOT_ROOT/screen-ready"
  "$SHOT_GRABBER" --no-server --grab-when "$ready" "$SHOT_OUT" &
  grab_pid=$!
  # The screen check (tests/support/screen_check_plugin.cpp) looks at the
  # program's windows as the grab is taken.
  report="$SHOT_ROOT/screen-faults"
  (cd "$SHOT_ROOT" && export QT_PLUGIN_PATH="$SHOT_CHECK_PLUGINS" \
     QT_QPA_GENERIC_PLUGINS="tavolinscreencheck:$ready:$report" && exec "$SHOT_APP") >"$SHOT_ROOT/app.log" 2>&1 &
  app_pid=$!
  if drive; then
    touch "$ready"
    wait "$grab_pid" || status=$?
    for _ in $(seq 1 100); do
      [ -f "$report" ] && break
      sleep 0.1
    done
    if [ ! -f "$report" ]; then
      echo "screenshot-statuspanel: the screen check did not report" >&2
      status=1
    elif [ -s "$report" ]; then
      sed "s|^|screenshot-statuspanel: $(basename "$SHOT_OUT"): |" "$report" >&2
      if [ -n "${SHOT_FAULTS_LOG:-}" ]; then
        sed "s|^|$(basename "$SHOT_OUT"): |" "$report" >>"$SHOT_FAULTS_LOG"
      else
        status=1
      fi
    fi
  else
    status=1
    cat "$SHOT_ROOT/app.log" >&2
    kill "$grab_pid" 2>/dev/null || true
    wait "$grab_pid" 2>/dev/null || true
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  exit "$status"
fi

# ---- first half: options, programs, the virtual display ----------------------

here="$(cd "$(dirname "$0")/.." && pwd)"
shot=strip
while [ $# -gt 0 ]; do
  case "$1" in
    --menu) shot=menu; shift ;;
    --about) shot=about; shift ;;
    --*) echo "screenshot-statuspanel: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
done
out="${1:-$here/build/screenshots/statuspanel-$shot.png}"
build="${2:-$here/build}"
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "screenshot-statuspanel: no build folder ${2:-$here/build}" >&2; exit 1; }
export SHOT_CHECK_PLUGINS="$build/tests/support/plugins"
[ -f "$SHOT_CHECK_PLUGINS/generic/libscreen_check_plugin.so" ] ||
  { echo "screenshot-statuspanel: the screen check plugin is not built in $build" >&2; exit 1; }
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"

command -v xdotool >/dev/null || { echo "screenshot-statuspanel: xdotool is missing (scripts/install-deps.sh)" >&2; exit 1; }

find_bin() {
  local found
  found="$(find "$build" -type f -name "$1" -perm -u+x 2>/dev/null | head -n 1)"
  [ -n "$found" ] || { echo "screenshot-statuspanel: $1 not built in $build" >&2; exit 1; }
  echo "$found"
}
app="$(find_bin TavolinApp)"
[ "$shot" = about ] && app="$(find_bin statuspanel_about_viewer)"
grabber="$(find_bin panel_demo_server)"
qm="$build/statuspanel/lang_eng.qm"
[ -f "$qm" ] || { echo "screenshot-statuspanel: $qm not built" >&2; exit 1; }

root="$(mktemp -d /tmp/tavolin-shot.XXXXXX)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/runtime" "$root/home/root"
chmod 700 "$root/runtime"
cp "$qm" "$root/home/root/lang_eng.qm"

netns=()
if command -v ip >/dev/null && unshare -n true 2>/dev/null; then
  netns=(unshare -n sh -c 'ip link set lo up && exec "$@"' sh)
fi

SHOT_INNER=1 SHOT="$shot" SHOT_ROOT="$root" SHOT_OUT="$out" SHOT_APP="$app" SHOT_GRABBER="$grabber" \
  "${netns[@]}" xvfb-run -a -s "-screen 0 1024x600x24" "$0"
echo "screenshot-statuspanel: $out"
