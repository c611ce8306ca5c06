#!/usr/bin/env bash
# Prints pages on die-cut labels and on black-mark stock in the simulated
# printer and measures every piece with printcheck --labels: where each
# page's top lies against its label's start (the label's leading edge, or
# the first row behind the mark ahead of it), the printed rows that lie on a
# gap or a mark, and the cut against its place (the middle of the gap or
# mark after the label).
#
# Cases, each on a fresh printer (mechsim and printcored under a new root):
#   gap labels and black-mark stock, without and after a calibration, with
#   jobs of 1, 2 and 3 copies from port 9100 (the first page of the run is
#   the first after the stock was loaded), then the stock pulled out and
#   loaded again and one page from the panel's port 9999 after Align Paper;
#   and label (or black-mark) stock selected with continuous paper loaded.
# The page is the sample page drawn 1200 x 650 at 300 dpi (101.6 x 55.0 mm),
# the labels 2300 feed units long with 110-unit gaps (63.0 and 3.0 mm), the
# black marks 110 units wide every 2400 (3.0 mm every 65.8 mm).
#   TAVOLIN_BUILD_DIR   the build folder (default build/)
#   LABEL_SPEED         the simulated clock's pace (default 16)
#   LABEL_TIMEOUT       seconds to wait for a job (default 900)
#   LABEL_CASES         the cases to run, by name (default all: gap
#                       gap-calibrated bm bm-calibrated gap-missing
#                       bm-missing)
#   LABEL_PIECE_PNG     where to write the first piece of the calibrated gap
#                       labels at a sixth of its size (the README's picture)
#
# Every piece is held to printcheck's bounds (its page on its label's start,
# no printed row on a gap or mark, the cut on its place, within printcheck's
# tolerance) and every job to its pieces, one a copy; the last line is the
# verdict, and the exit status is 0 only when all of them are as expected
# (1 otherwise, and when the run itself failed). The cases with the stock
# missing are reported, not judged.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$src/build}
speed=${LABEL_SPEED:-16}
timeout=${LABEL_TIMEOUT:-900}
cases=${LABEL_CASES:-gap gap-calibrated bm bm-calibrated gap-missing bm-missing}
work=$build/label-pieces
root=$work/root

say() { echo "labels: $*"; }
# the printer's ports are fixed: in a network namespace of its own when the
# machine allows it, so that nothing else on the machine reaches them
netns=$build/tests/support/netns_run
if [ -z "${LABEL_IN_NETNS:-}" ] && [ -x "$netns" ] && "$netns" --probe 2>/dev/null; then
  LABEL_IN_NETNS=1 exec "$netns" bash "$src/scripts/label-pieces.sh" "$@"
fi
. "$src/scripts/sim-printer.sh"

LABEL_UNITS=2300 GAP_UNITS=110
PITCH_UNITS=2400 MARK_UNITS=110
UNIT_MM=0.027406
mm() { awk -v u="$1" -v k="$UNIT_MM" 'BEGIN { printf "%.3f", u * k }'; }
LOOK="width 110 left 920"

if [ -z "${LABEL_NO_BUILD:-}" ]; then
  say "building"
  cmake -S "$src" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" -j 4 --target mechsim printcored pagesend printcheck samplepage mechsimctl >/dev/null
fi
rm -rf "$work"
mkdir -p "$work"
page=$work/label-page.png
"$build/tools/samplepage" --width 1200 --height 650 "$page" >/dev/null

trap 'sim_stop' EXIT
trap 'fail "interrupted"' INT TERM

ctl() { TAVOLIN_ROOT="$root" "$build/tools/mechsimctl" "$@"; }

# frame PORT COMMAND [REPLY]: one request of the panel protocol; with REPLY
# the reply's body is printed as little-endian words
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x00\\x00"; }
frame() {
  local port=$1 command=$2 reply=${3:-}
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  { printf '\xa5\xa5\xa5\xa5\x5a\x5a\x5a\x5a'; le32 "$command"; le32 128; head -c 112 /dev/zero; } >&3
  if [ -n "$reply" ]; then
    timeout 20 head -c 128 <&3 | od -An -tu4 -v | tr -s ' \n' ' ' | cut -d' ' -f6-
  fi
  exec 3<&- 3>&-
}
# the reply to the status request (9): state, paper state and error bits
status_words() {
  local w
  w=$(frame 9100 9 reply)
  set -- $w
  echo "state $(($1 & 255)) paper-state $(($1 >> 16 & 255)) error-bits $(printf 0x%x "$2")"
}
checks() { grep -c "End check paper" "$root/mechsim.err" || true; }
aligns() { grep -c "checkAlignCommand:  End" "$root/mechsim.err" || true; }

# fresh printer: the stock, the sensing the settings select (1 gap, 2 black mark)
start_printer() {
  sim_stop
  rm -rf "$root"
  mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
  printf '[PRINTERSETTINGS]\nPAPERTYPE=%s\n' "$2" >"$root/home/root/vorelsettings.ini"
  sim_start "$1 $LOOK"
  wait_for 120 "print server on port 9100" port_open 9100
}

calibrate() {
  local before
  before=$(checks)
  frame 9100 18
  calibrated() { [ "$(checks)" -gt "$before" ]; }
  wait_for "$timeout" "calibration" calibrated
  # the print server stores what was measured when it is asked for it
  frame 9100 16 reply >/dev/null
}

printer_state() { set -- $(frame 9100 9 reply); echo $(($1 & 255)); }
# done_after PIECES: the job's pieces are out (one a copy) and the printer is
# ready again, or it stopped with an error; gives up after the time allowed
done_after() {
  local want=$1 limit=$(( $(date +%s) + timeout )) state
  while [ "$(date +%s)" -lt "$limit" ]; do
    state=$(printer_state)
    [ "$state" = 4 ] && return 0
    [ "$(pieces_now)" -ge "$want" ] && [ "$state" = 1 ] && return 0
    kill -0 "$sim_pid" 2>/dev/null || fail "mechsim ended"
    sleep 0.5
  done
  echo "-- the job did not end within ${timeout} s"
}

# job NAME PORT COPIES: one page, its pieces measured
job() {
  local name=$1 port=$2 copies=$3 before_pieces
  before_pieces=$(pieces_now)
  "$build/tools/pagesend" --port "$port" --copies "$copies" --timeout 120 "$page" >>"$root/pagesend.out" 2>&1 ||
    fail "the page was not queued (pagesend exit $?)"
  done_after $((before_pieces + copies))
  local n=0 piece
  echo "== $name: $copies cop$([ "$copies" = 1 ] && echo y || echo ies), $(status_words)"
  for piece in $(grep -o 'mechsim: piece .*' "$root/mechsim.out" | sed -n "$((before_pieces + 1)),\$s/^mechsim: piece //p"); do
    n=$((n + 1))
    echo "-- piece $n ($(basename "$piece"))"
    thumb=()
    if [ -n "$thumbnail" ]; then thumb=(--thumbnail "$thumbnail"); thumbnail=""; fi
    local rc=0
    "$build/tools/printcheck/printcheck" --labels --label-mm "$label_mm" --gap-mm "$gap_mm" "${thumb[@]}" \
      "$piece" "$page" || rc=$?
    pieces_judged=$((pieces_judged + 1))
    if [ "$rc" != 0 ]; then
      pieces_out=$((pieces_out + 1))
      out_of_bound+=("$name: piece $n (printcheck exit $rc)")
    fi
  done
  [ "$n" -gt 0 ] || echo "-- no piece"
  if [ "$n" != "$copies" ]; then
    out_of_bound+=("$name: $n pieces for $copies cop$([ "$copies" = 1 ] && echo y || echo ies)")
  fi
}

# the stock pulled out and loaded again from the roll's side, then Align
# Paper and a page from the panel's port
reload_and_panel_page() {
  local media=$1 before
  ctl set paper-pull-out 1 >/dev/null
  ctl set pwm-pending 0x10 >/dev/null
  sleep 1
  before=$(aligns)
  ctl set media "$media $LOOK front -1000" >/dev/null
  loaded() { [ "$(aligns)" -gt "$before" ]; }
  wait_for "$timeout" "paper loaded" loaded
  before=$(aligns)
  frame 9999 45 reply >/dev/null
  wait_for "$timeout" "Align Paper" loaded
  job "$2: first page after loading, Align Paper, from the panel" 9999 1
  job "$2: the next page from the panel" 9999 1
}

# missing NAME TYPE: that stock selected, continuous paper loaded
missing() {
  start_printer continuous "$2"
  local moved_before passes_before
  moved_before=$(ctl get paper-moved | awk '{ print $2 }')
  passes_before=$(ctl get pen-passes | awk '{ print $2 }')
  local before_pieces
  before_pieces=$(pieces_now)
  "$build/tools/pagesend" --copies 1 --timeout 120 "$page" >>"$root/pagesend.out" 2>&1 ||
    fail "the page was not queued (pagesend exit $?)"
  done_after $((before_pieces + 1))
  local moved passes searched
  moved=$(ctl get paper-moved | awk '{ print $2 }')
  passes=$(ctl get pen-passes | awk '{ print $2 }')
  # what the driver says it searched before it gave up
  searched=$(grep -o 'within [0-9]* of feed' "$root/mechsim.err" | tail -n 1 | awk '{ print $2 }')
  echo "== $1: $(status_words), searched $(mm "${searched:-0}") mm, paper moved" \
    "$(awk -v s="$((moved - moved_before))" -v k="$UNIT_MM" 'BEGIN { printf "%.1f", s / 16 * k }') mm net," \
    "$((passes - passes_before)) passes, $(( $(pieces_now) - before_pieces )) pieces"
}

thumbnail=""
pieces_judged=0 pieces_out=0 out_of_bound=()
for c in $cases; do
  case $c in
    gap | gap-calibrated)
      label_mm=$(mm $LABEL_UNITS) gap_mm=$(mm $GAP_UNITS)
      start_printer "labels $LABEL_UNITS $GAP_UNITS" 1
      name="gap labels"
      if [ "$c" = gap-calibrated ]; then
        calibrate
        name="gap labels, calibrated"
        thumbnail=${LABEL_PIECE_PNG:-}
      fi
      for copies in 1 2 3; do job "$name" 9100 "$copies"; done
      reload_and_panel_page "labels $LABEL_UNITS $GAP_UNITS" "$name"
      ;;
    bm | bm-calibrated)
      label_mm=$(mm $((PITCH_UNITS - MARK_UNITS))) gap_mm=$(mm $MARK_UNITS)
      start_printer "black-mark $PITCH_UNITS $MARK_UNITS" 2
      name="black marks"
      if [ "$c" = bm-calibrated ]; then calibrate; name="black marks, calibrated"; fi
      for copies in 1 2 3; do job "$name" 9100 "$copies"; done
      reload_and_panel_page "black-mark $PITCH_UNITS $MARK_UNITS" "$name"
      ;;
    gap-missing) missing "gap labels selected, continuous paper loaded" 1 ;;
    bm-missing) missing "black marks selected, continuous paper loaded" 2 ;;
    *) fail "no case $c" ;;
  esac
done
sim_stop
if [ "${#out_of_bound[@]}" -eq 0 ]; then
  say "verdict: as expected: $pieces_judged pieces, every one within its bounds, one piece a copy"
  exit 0
fi
say "verdict: out of bound: $pieces_out of $pieces_judged pieces, ${#out_of_bound[@]} findings:"
for f in "${out_of_bound[@]}"; do say "  $f"; done
exit 1
