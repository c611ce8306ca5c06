#!/usr/bin/env bash
# Makes our printer's output profiles from measurement, as printers are
# profiled:
#   1. the characterisation chart: the patches of tools/iccgen/measured/
#      chart.ti1 on a page (profilechart chart), its rows clear of the
#      page's first and last 10 mm, which fewer passes print at high
#      quality. The chart has 1434 patches:
#      - 800 made with ArgyllCMS's targen: white, black, a grey axis of 17
#        steps, a grid of 6 steps a channel and the rest spread over the
#        device's RGB cube, a power of 3 on the grid and axis values putting
#        most of their steps in the highlights, where a little ink already
#        changes the colour most (targen -d2 -G -e4 -B4 -g17 -m6 -f800 -p3);
#      - 214 next to no ink, where the spread leaves too few and a unit of
#        a channel moves the colour most: every combination of 224, 235,
#        244, 250, 254 and 255 in each channel not already on the chart;
#      - 126 on the printer's neutral axis, where the eye is most
#        sensitive to an error and device grey (R = G = B) is not grey: the
#        device values the previous profiles gave for L* 20, 23, ... 98 at
#        a* = b* = 0 (xicclu -fb -ir, each of the six, rounded, duplicates
#        dropped);
#      - 294 next to full ink, where a unit of a channel also moves the
#        colour far and the full colours lie: one channel at 6 or 13, each
#        of the other two at 0, 64, 128, 176, 216, 240 or 255;
#   2. printed on the simulated printer through the real pipeline as a host
#      sends it, colour conversion off (LOCALLUTEN 0, the driver's default
#      lcms_mode 0), PROFILE_PRINTS times at each quality: draft (1), normal
#      (2), high (4), and again from a 600-dpi page (INPUTDPI 1);
#   3. the pieces of each measured with printcheck's library (profilechart
#      measure), each patch's reflectance the mean over them, into
#      <name>.ti3: device RGB and CIELAB D50 of every patch;
#   4. ArgyllCMS's colprof turns each into <name>.icc, an RGB output
#      profile (cLUT, Lab): the printer's device-to-Lab table and its
#      colorimetric inverse; the device-to-Lab table is made again from it
#      and from a fit without the patches at no ink, so that it follows
#      the printer's step to no ink (tools/iccgen/icc_face_table.h);
#   5. tavo_iccgen --rendering writes its perceptual and saturation tables,
#      the ones the pipeline converts with: colorimetric inside the gamut,
#      the shadows rolled off above the printer's black, colours outside
#      pressed in with their hue kept (tools/iccgen/icc_rendering.h); with
#      the header date fixed, the same measurements always give the same
#      bytes.
# The build installs them under every name the colour-conversion rules use
# (tools/iccgen), the 600-dpi ones as their twins. With --from DIR the
# measurements are taken from DIR's .ti3 files (a real printer's, from an
# instrument read with Argyll's chartread against the same chart) and only
# steps 4 and 5 run.
#   TAVOLIN_BUILD_DIR  the build folder (default build/)
#   PROFILE_SPEED      the simulated clock's pace (default 8)
#   PROFILE_OUT        where the measurements and profiles go (default
#                      tools/iccgen/measured, where the build takes them)
#   PROFILE_QUALITIES  which profiles, as name:quality byte:dpi (default
#                      "draft:1:300 normal:2:300 high:4:300 draft600:1:600
#                      normal600:2:600 high600:4:600")
#   PROFILE_PRINTS     prints of the chart a profile's measurement averages
#                      (default 3)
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
qualities=${PROFILE_QUALITIES:-"draft:1:300 normal:2:300 high:4:300 draft600:1:600 normal600:2:600 high600:4:600"}
prints=${PROFILE_PRINTS:-3}

# NAME.ti3 -> NAME.icc in $out: colprof's fit of every patch, and one of the
# patches with no channel at no ink (white kept, colprof needs it), made one
# table that follows the printer's step to no ink (tools/iccgen/
# icc_face_table.h); the rendering takes the printer's gamut edge from the
# fit of every patch, which has no step in it.
profile() {
  local name=$1 iccgen=$build/tools/iccgen/tavo_iccgen
  awk '/^BEGIN_DATA$/ { data = 1; print; next } /^END_DATA$/ { data = 0 }
       data && !($2 == 100 && $3 == 100 && $4 == 100) && ($2 == 100 || $3 == 100 || $4 == 100) { next }
       { print }' "$out/$name.ti3" >"$out/${name}_inside.ti3.tmp"
  awk -v n="$(awk '/^BEGIN_DATA$/ { d = 1; next } /^END_DATA$/ { d = 0 } d' "$out/${name}_inside.ti3.tmp" | wc -l)" \
    '/^NUMBER_OF_SETS/ { print "NUMBER_OF_SETS " n; next } { print }' "$out/${name}_inside.ti3.tmp" \
    >"$out/${name}_inside.ti3"
  rm -f "$out/${name}_inside.ti3.tmp"
  (cd "$out" && for fit in "$name" "${name}_inside"; do
    colprof -qm -nc -D "Tavolin, $name, measured" -C "No copyright, use freely" "$fit" >/dev/null
  done)
  "$iccgen" --face-table "$out/$name.icc" "$out/${name}_inside.icc" "$out/${name}_faces.icc"
  "$iccgen" --rendering "$out/${name}_faces.icc" "$out/$name.icc"
  mv "$out/${name}_faces.icc" "$out/$name.icc"
  rm -f "$out/${name}_inside.ti3" "$out/${name}_inside.icc"
}

if [ -z "$from" ]; then
  . "$src/scripts/sim-printer.sh"
  say "building"
  cmake --build "$build" -j 4 --target mechsim printcored pagesend profilechart tavo_iccgen >/dev/null
  rm -rf "$build/profiling"
  mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
  trap 'sim_stop' EXIT
  trap 'fail "interrupted"' INT TERM
  target=$src/tools/iccgen/measured/chart.ti1
  for dpi in 300 600; do
    "$build/tools/printcheck/profilechart" chart --dpi $dpi "$target" "$build/profiling/chart$dpi.png"
  done
  sim_start "continuous width 110 left 920"
  current_dpi=""
  for q in $qualities; do
    IFS=: read -r name quality dpi <<<"$q"
    if [ "$dpi" != "$current_dpi" ]; then
      printf '[PRINTERSETTINGS]\nINPUTDPI=%s\n' "$([ "$dpi" = 600 ] && echo 1 || echo 0)" \
        >"$root/home/root/vorelsettings.ini"
      sim_restart_server
      current_dpi=$dpi
    fi
    pieces=()
    for n in $(seq "$prints"); do
      say "printing the chart for $name ($n of $prints)"
      sim_print 1800 --quality "$quality" --timeout 600 "$build/profiling/chart$dpi.png"
      pieces+=("$sim_piece")
    done
    "$build/tools/printcheck/profilechart" measure --dpi "$dpi" "$target" "$out/$name.ti3" "${pieces[@]}"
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
