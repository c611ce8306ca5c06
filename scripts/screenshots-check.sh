#!/usr/bin/env bash
# Takes every shot the two screenshot scripts take, each checked as it is
# taken (hit areas, overlaps, captions): one line per run when it passes, its
# output when it fails, and then the exit status 1. Each run is bounded; the
# shots go to <build>/screenshots-ci.
#   bash scripts/screenshots-check.sh [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${TAVOLIN_BUILD_DIR:-$root/build}}
shots_dir=$build/screenshots-ci
rm -rf "$shots_dir"
mkdir -p "$shots_dir"
shot_runs=(
  "screenshot-panel.sh|main|"
  "screenshot-panel.sh|error|--error"
  "screenshot-panel.sh|error-bits|--error-bits 0x7bf"
  "screenshot-panel.sh|uncalibrated|--uncalibrated"
  "screenshot-panel.sh|keyboard|--keyboard"
  "screenshot-panel.sh|open-image|--open image"
  "screenshot-panel.sh|open-demo|--open demo"
  "screenshot-panel.sh|open-menu|--open menu"
  "screenshot-panel.sh|open-factory|--open factory"
  "screenshot-panel.sh|lose-link|--lose-link"
  "screenshot-panel.sh|take-over|--take-over"
  "screenshot-panel.sh|printcored|--printcored"
  "screenshot-panel.sh|dialogs|--dialogs"
  "screenshot-panel.sh|ukt|--ukt"
  "screenshot-panel.sh|ballot|--ballot"
  "screenshot-panel.sh|classic|--classic"
  "screenshot-statuspanel.sh|strip|"
  "screenshot-statuspanel.sh|menu|--menu"
  "screenshot-statuspanel.sh|about|--about"
)
for run in "${shot_runs[@]}"; do
  IFS='|' read -r script name opts <<<"$run"
  mkdir -p "$shots_dir/$name"
  # shellcheck disable=SC2086
  if timeout 1200 bash "$root/scripts/$script" $opts "$shots_dir/$name/$name.png" "$build" \
       >"$shots_dir/$name.log" 2>&1; then
    echo "   $script $opts: $(find "$shots_dir/$name" -name '*.png' | wc -l) shots pass their check"
  else
    cat "$shots_dir/$name.log"
    echo "$script $opts: a shot failed (its log above)" >&2
    exit 1
  fi
done
