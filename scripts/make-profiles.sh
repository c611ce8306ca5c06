#!/usr/bin/env bash
# Makes our printer's output profiles from measurement, as printers are
# profiled:
#   1. the characterisation chart: the patches of tools/iccgen/measured/
#      chart.ti1 (made once with ArgyllCMS's targen: white, black, a grey
#      axis and 383 patches spread over the device's RGB cube) on a page
#      (profilechart chart);
#   2. printed on the simulated printer through the real pipeline as a host
#      sends it, colour conversion off (LOCALLUTEN 0, the driver's default
#      lcms_mode 0), once at each quality: draft (1), normal (2), high (4);
#   3. each piece measured with printcheck's library (profilechart measure)
#      into <quality>.ti3: device RGB and CIELAB D50 of every patch;
#   4. ArgyllCMS's colprof turns each into <quality>.icc, an RGB output
#      profile (cLUT, Lab): the printer's device-to-Lab table and its
#      colorimetric inverse;
#   5. tavo_iccgen --rendering writes its saturation table, the one the
#      pipeline converts with: lightness mapped from the printer's black to
#      its white, hue kept, chroma compressed into the gamut
#      (tools/iccgen/icc_rendering.h); with the header date fixed, the same
#      measurements always give the same bytes.
# The build installs them under every name the colour-conversion rules use
# (tools/iccgen). With --from DIR the measurements are taken from DIR's
# draft.ti3, normal.ti3 and high.ti3 (a real printer's, from an instrument
# read with Argyll's chartread against the same chart) and only steps 4
# and 5 run.
#   TAVOLIN_BUILD_DIR  the build folder (default build/)
#   PROFILE_SPEED      the simulated clock's pace (default 8)
#   PROFILE_OUT        where the measurements and profiles go (default
#                      tools/iccgen/measured, where the build takes them)
#   PROFILE_QUALITIES  which qualities, as name:quality byte (default
#                      "draft:1 normal:2 high:4")
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$src/build}
speed=${PROFILE_SPEED:-8}
out=${PROFILE_OUT:-$src/tools/iccgen/measured}
mkdir -p "$out"
out=$(cd "$out" && pwd)
from=""
if [ "${1:-}" = "--from" ]; then
  from=$(cd "$2" && pwd)
fi
root=$build/profiling/root
say() { echo "make-profiles: $*"; }
qualities=${PROFILE_QUALITIES:-"draft:1 normal:2 high:4"}

# NAME.ti3 -> NAME.icc in $out
profile() {
  local name=$1
  (cd "$out" && colprof -qm -nc -D "Tavolin, $name quality, measured" -C "No copyright, use freely" \
    "$name" >/dev/null)
  "$build/tools/iccgen/tavo_iccgen" --rendering "$out/$name.icc"
}

if [ -z "$from" ]; then
  . "$src/scripts/sim-printer.sh"
  say "building"
  cmake --build "$build" -j 4 --target mechsim printcored pagesend profilechart tavo_iccgen >/dev/null
  rm -rf "$build/profiling"
  mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
  trap 'sim_stop' EXIT
  trap 'fail "interrupted"' INT TERM
  "$build/tools/printcheck/profilechart" chart "$src/tools/iccgen/measured/chart.ti1" "$build/profiling/chart.png"
  sim_start "continuous width 110 left 920"
  sim_restart_server
  for q in $qualities; do
    name=${q%%:*}
    say "printing the chart at $name quality"
    sim_print 900 --quality "${q##*:}" --timeout 120 "$build/profiling/chart.png"
    "$build/tools/printcheck/profilechart" measure "$src/tools/iccgen/measured/chart.ti1" "$sim_piece" "$out/$name.ti3"
  done
  sim_stop
else
  cmake --build "$build" --target tavo_iccgen >/dev/null
  for q in $qualities; do
    [ "$from" -ef "$out" ] || cp "$from/${q%%:*}.ti3" "$out/${q%%:*}.ti3"
  done
fi
for q in $qualities; do
  say "profiling ${q%%:*}"
  profile "${q%%:*}"
done
say "profiles in $out"
