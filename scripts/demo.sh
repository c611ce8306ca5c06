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
# two-way registration, patch colours in CIELAB and banding). The QA file is the driver's own defaults, which printcored saves on
# its first start, with colour conversion switched on (lcms_mode 3) and the
# local LUT enabled, so the red, green and blue patches come out in the inks
# that make them.
#   TAVOLIN_BUILD_DIR  the build folder (default build/)
#   DEMO_SPEED         the simulated clock's pace (default 8)
#   DEMO_TIMEOUT       seconds to wait for the piece (default 600)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$src/build}
speed=${DEMO_SPEED:-8}
timeout=${DEMO_TIMEOUT:-600}
root=$build/demo/root
qa_file=$root/opt/prj/tavolinQA.bin

say() { echo "demo: $*"; }

bash "$src/scripts/install-deps.sh"
say "building"
cmake -S "$src" -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target mechsim printcored pagesend printcheck tavo_iccgen tavo_alignpattern testpictures >/dev/null

rm -rf "$build/demo"
mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
bash "$src/scripts/install-icc.sh" "$root" "$build" >/dev/null
bash "$src/scripts/install-align-patterns.sh" "$root" "$build" >/dev/null
# The pictures of the factory test hub's quality and ballot prints.
"$build/tools/testpictures" "$root"
printf '[PRINTERSETTINGS]\nLOCALLUTEN=1\n' >"$root/home/root/vorelsettings.ini"

sim_pid="" server_pid=""
stop_all() {
  local pid
  for pid in $server_pid $sim_pid; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  server_pid="" sim_pid=""
}
fail() {
  echo "demo: FAILED: $*" >&2
  for log in mechsim.err mechsim.out printcored.err; do
    [ -f "$root/$log" ] || continue
    echo "---- last lines of $log" >&2
    tail -n 30 "$root/$log" >&2
  done
  stop_all
  exit 1
}
trap 'stop_all' EXIT
trap 'fail "interrupted"' INT TERM

# wait_for SECONDS DESCRIPTION COMMAND...: until the command succeeds
wait_for() {
  local limit=$(( $(date +%s) + $1 )) what=$2; shift 2
  until "$@"; do
    [ "$(date +%s)" -lt "$limit" ] || fail "no $what within the time allowed"
    [ -z "$sim_pid" ] || kill -0 "$sim_pid" 2>/dev/null || fail "mechsim ended"
    [ -z "$server_pid" ] || kill -0 "$server_pid" 2>/dev/null || fail "printcored ended"
    sleep 0.2
  done
}
in_log() { grep -q -- "$2" "$root/$1" 2>/dev/null; }
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_server() {
  TAVOLIN_ROOT="$root" TMPDIR="$root/tmp" QT_FORCE_STDERR_LOGGING=1 QT_QPA_PLATFORM=offscreen \
    "$build/server/printcored" >>"$root/printcored.err" 2>&1 &
  server_pid=$!
}

say "starting mechsim and printcored under $root"
TAVOLIN_ROOT="$root" HOSTK_ECHO_PRINTK=1 \
  "$build/host/mechsim/mechsim" --speed "$speed" --media "continuous width 110 left 920" \
  >"$root/mechsim.out" 2>"$root/mechsim.err" &
sim_pid=$!
wait_for 60 "mechsim" in_log mechsim.out "mechsim: serving "

# First start: printcored finds no QA file and saves the driver's defaults.
start_server
wait_for 120 "QA file" test -s "$qa_file"
kill -TERM "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
# lcms_mode is byte 54 of the QA record: 3 converts through the ICC profiles
printf '\003' | dd of="$qa_file" bs=1 seek=54 conv=notrunc status=none

start_server
wait_for 120 "print server on port 9100" port_open 9100
say "sending the sample page"
pieces_before=$(grep -c "mechsim: piece " "$root/mechsim.out" || true)
"$build/tools/pagesend" --sample --timeout 60 >>"$root/pagesend.out" 2>&1 ||
  fail "the page was not queued (pagesend exit $?)"
new_piece() { [ "$(grep -c "mechsim: piece " "$root/mechsim.out" || true)" -gt "$pieces_before" ]; }
wait_for "$timeout" "cut piece" new_piece
piece=$(grep -o 'mechsim: piece .*' "$root/mechsim.out" | sed -n "$((pieces_before + 1))s/^mechsim: piece //p")
stop_all
say "the printed page: $piece"
# The page's left edge belongs at the forward fire position (the driver's
# default 823 plus printcored's STARTPRINTINGPOS 130) less the paper's left
# edge (920): 33 dots; its top on the piece's leading edge, where the load
# position brought the paper's edge to the print line; the cut right after
# its last row.
"$build/tools/printcheck/printcheck" --sample --expect-left "$(awk 'BEGIN { printf "%.4f", 33 * 25.4 / 600 }')" \
  --expect-top 0 --expect-cut 0 "$piece" |
  sed 's/^/demo: /'
