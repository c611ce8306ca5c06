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
#
# The printer's ports are fixed (9100, 9999): the printer runs in a network
# namespace of its own where the machine allows it (as root), so that
# nothing else on the machine holds them or reaches them; elsewhere a port
# already taken is named and the demo stops. The new root is made in
# build/demo.new and takes build/demo's place only when its piece is as
# expected: build/demo keeps the last good piece. The exit status is
# printcheck's verdict (0: the piece is as expected; 3: a figure out of its
# bound, see printcheck --help), 1 when no piece was made.
#   TAVOLIN_BUILD_DIR  the build folder (default build/)
#   DEMO_SPEED         the simulated clock's pace (default 8)
#   DEMO_TIMEOUT       seconds to wait for the piece (default 600)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$src/build}
speed=${DEMO_SPEED:-8}
timeout=${DEMO_TIMEOUT:-600}
work=$build/demo.new
root=$work/root

say() { echo "demo: $*"; }

if [ -z "${DEMO_IN_NETNS:-}" ]; then
  bash "$src/scripts/install-deps.sh"
  say "building"
  cmake -S "$src" -B "$build" -G Ninja >/dev/null
  # ninja's lines, one per tenth of the targets' steps done, and whatever
  # else it says (a compiler's errors)
  cmake --build "$build" -j "$(nproc)" --target mechsim printcored pagesend printcheck icc_profiles \
    tavo_alignpattern testpictures netns_run |
    awk '/^\[[0-9]+\/[0-9]+\] / { split(substr($1, 2), n, "/"); step = int(n[1] * 10 / n[2]);
                                      if (step != shown || n[1] == n[2]) { shown = step;
                                        printf "demo: building: %d of %d steps\n", n[1], n[2]; fflush() }
                                      next }
         /^ninja: no work to do/ { next }
         { print; fflush() }'
  netns=$build/tests/support/netns_run
  if [ -x "$netns" ] && "$netns" --probe 2>/dev/null; then
    DEMO_IN_NETNS=1 exec "$netns" bash "$src/scripts/demo.sh" "$@"
  fi
  # on the machine's own network: a port someone else holds is named now
  for port in 9100 9999; do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "demo: FAILED: port $port is already taken on this machine (ss -ltnp 'sport = :$port' names" \
        "its program); stop that program, or run the demo as root, which gives the printer a network" \
        "namespace of its own" >&2
      exit 1
    fi
  done
fi
. "$src/scripts/sim-printer.sh"

rm -rf "$work"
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
# The page's left edge belongs at the forward fire position (the driver's
# default 823 plus printcored's STARTPRINTINGPOS 130) less the paper's left
# edge (920): 33 dots; its top on the piece's leading edge, where the load
# position brought the paper's edge to the print line; the cut right after
# its last row.
verdict=0
"$build/tools/printcheck/printcheck" --sample --expect-left "$(awk 'BEGIN { printf "%.4f", 33 * 25.4 / 600 }')" \
  --expect-top 0 --expect-cut 0 "$sim_piece" >"$work/printcheck.out" 2>&1 || verdict=$?
sed 's/^/demo: /' "$work/printcheck.out"
if [ "$verdict" != 0 ]; then
  say "the printed page: $sim_piece"
  echo "demo: FAILED: the piece is not as expected (printcheck exit $verdict); $build/demo keeps the last good one" >&2
  exit "$verdict"
fi
# the new piece is good: it takes the last one's place
rm -rf "$build/demo"
mv "$work" "$build/demo"
say "the printed page: $build/demo/${sim_piece#"$work"/}"
