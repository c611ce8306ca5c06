#!/usr/bin/env bash
# Runs the simulated printer and prints the sample page.
#
# Installs what is missing, builds the programs, makes a fresh root under
# build/demo/root with our ICC profiles, starts mechsim (continuous paper
# 110 mm wide, its left edge just before where the driver's default fire
# position puts the page, the simulated clock at several times real time) and
# printcored in it, sends the
# sample page to port 9100 as a host does, waits for the cut piece, names
# its PNG and measures it against the page with printcheck (placement, cut,
# two-way registration, patch colours in CIELAB and banding). The QA file is
# the driver's own defaults, which printcored saves on its first start, with
# colour conversion switched on (lcms_mode 3) and the local LUT enabled, so
# the page's colours go through our profiles.
#   TAVOLIN_BUILD_DIR  the build folder (default build/)
#   DEMO_SPEED         the simulated clock's pace (default 8)
#   DEMO_TIMEOUT       seconds to wait for the piece (default 600)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$src/build}
speed=${DEMO_SPEED:-8}
timeout=${DEMO_TIMEOUT:-600}
root=$build/demo/root

say() { echo "demo: $*"; }
. "$src/scripts/sim-printer.sh"

bash "$src/scripts/install-deps.sh"
say "building"
cmake -S "$src" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target mechsim printcored pagesend printcheck icc_profiles tavo_alignpattern testpictures >/dev/null

rm -rf "$build/demo"
mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
bash "$src/scripts/install-icc.sh" "$root" "$build" >/dev/null
bash "$src/scripts/install-align-patterns.sh" "$root" "$build" >/dev/null
# The pictures of the factory test hub's quality and ballot prints.
"$build/tools/testpictures" "$root"
printf '[PRINTERSETTINGS]\nLOCALLUTEN=1\n' >"$root/home/root/vorelsettings.ini"

trap 'sim_stop' EXIT
trap 'fail "interrupted"' INT TERM

sim_start "continuous width 110 left 920"
# lcms_mode is byte 54 of the QA record: 3 converts through the ICC profiles
sim_set_qa 54 3
sim_restart_server
say "sending the sample page"
sim_print "$timeout" --sample --timeout 60
sim_stop
say "the printed page: $sim_piece"
# The page's left edge belongs at the forward fire position (the driver's
# default 823 plus printcored's STARTPRINTINGPOS 130) less the paper's left
# edge (920): 33 dots; its top on the piece's leading edge, where the load
# position brought the paper's edge to the print line; the cut right after
# its last row.
"$build/tools/printcheck/printcheck" --sample --expect-left "$(awk 'BEGIN { printf "%.4f", 33 * 25.4 / 600 }')" \
  --expect-top 0 --expect-cut 0 "$sim_piece" |
  sed 's/^/demo: /'
