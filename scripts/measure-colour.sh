#!/usr/bin/env bash
# Prints our colour chart (tools/printcheck/colour_chart.h: 182 patches that
# are not the characterisation chart's, and eight tall stripes) on the
# simulated printer provisioned as scripts/demo.sh does it (our profiles,
# lcms_mode 3, LOCALLUTEN 1), from port 9100 as a host sends it, and prints
# what colourchart measures on each piece:
#   - at draft (1), normal (2), medium (3) and high (4) quality, each
#     against the profile the page was converted with;
#   - at high quality from a 600-dpi page (PRINTERSETTINGS/INPUTDPI 1),
#     against the 600-dpi profile it was converted with, and against the
#     300-dpi print;
#   - at high quality in the older colour mode (QA byte 116 = 1).
# The pieces and the figures stay under build/colour/.
#   TAVOLIN_BUILD_DIR  the build folder (default build/)
#   COLOUR_SPEED       the simulated clock's pace (default 8)
#   COLOUR_RUNS        which runs (default "q1 q2 q3 q4 dpi600 older")
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$src/build}
speed=${COLOUR_SPEED:-8}
runs=${COLOUR_RUNS:-"q1 q2 q3 q4 dpi600 older"}
work=$build/colour
root=$work/root
say() { echo "measure-colour: $*"; }
. "$src/scripts/sim-printer.sh"

say "building"
cmake --build "$build" -j 4 --target mechsim printcored pagesend colourchart icc_profiles >/dev/null
rm -rf "$work"
mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
bash "$src/scripts/install-icc.sh" "$root" "$build" >/dev/null
icc=$root/home/root/icc/default
chart=$build/tools/printcheck/colourchart
"$chart" chart "$work/chart300.png"
"$chart" chart --dpi 600 "$work/chart600.png"
settings() { printf '[PRINTERSETTINGS]\nLOCALLUTEN=1\nINPUTDPI=%s\n' "$1" >"$root/home/root/vorelsettings.ini"; }
settings 0

trap 'sim_stop' EXIT
trap 'fail "interrupted"' INT TERM
sim_start "continuous width 110 left 920"
sim_set_qa 54 3         # lcms_mode: convert through the ICC profiles
sim_restart_server

# run NAME QUALITY PAGE PROFILE MEASURE-OPTIONS...
run() {
  local name=$1 quality=$2 page=$3 profile=$4
  shift 4
  say "printing the chart: $name"
  sim_print 1800 --quality "$quality" --timeout 600 "$page"
  cp "$sim_piece" "$work/$name.png"
  cp "${sim_piece%.png}.log" "$work/$name.log"
  "$chart" measure --profile "$icc/$profile" --input "$icc/tavo_inputv4.icc" --save "$work/$name.lab" "$@" \
    "$work/$name.png" | tee "$work/$name.txt" | sed "s/^/$name: /"
}
profile_of() { case $1 in 2) echo tavo_plain_normal.icm ;; 3|4) echo tavo_plain_high.icm ;; *) echo tavo_plain_draft.icm ;; esac; }

for r in $runs; do
  case $r in
    q[1-4]) run "$r" "${r#q}" "$work/chart300.png" "$(profile_of "${r#q}")" ;;
    dpi600)
      settings 1
      sim_restart_server
      against=()
      [ -f "$work/q4.lab" ] && against=(--against "$work/q4.lab")
      run dpi600 4 "$work/chart600.png" tavo_plain_high_600dpi.icm --dpi 600 "${against[@]}"
      settings 0
      sim_restart_server ;;
    older)
      sim_set_qa 116 1
      sim_restart_server
      run older 4 "$work/chart300.png" tavolin.icm --older
      sim_set_qa 116 0
      sim_restart_server ;;
    *) fail "no run named $r" ;;
  esac
done
sim_stop
say "pieces and figures in $work"
