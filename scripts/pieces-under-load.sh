#!/usr/bin/env bash
# Prints the sample page N times in a row (each its own document, as a host
# sends it to port 9100) while a busy loop runs on every core, and checks
# that N pieces come out, each one page: none blank, none with two pages on
# it, none missing. A printer must not cut a blank or doubled piece because
# its host was slow.
#
# Run it in a network namespace of its own, as the demo:
#   build/tests/support/netns_run bash scripts/pieces-under-load.sh
#   TAVOLIN_BUILD_DIR  the build folder (default build/), with mechsim,
#                      printcored, pagesend, tavo_iccgen and printcheck built
#   PAGES              pages to print (default 20)
#   HOGS               busy loops (default: one per core)
#   SPEED              the simulated clock's pace (default 200: the mechanism
#                      outpaces its host by far, as on a host loaded enough;
#                      a job's preparation is over before a page is parsed)
#   TIMEOUT            seconds to wait for the pieces (default 900)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$src/build}
pages=${PAGES:-20}
hogs=${HOGS:-$(nproc)}
speed=${SPEED:-200}
timeout=${TIMEOUT:-900}
work=$(mktemp -d "${TMPDIR:-/tmp}/pieces-under-load.XXXXXX")
root=$work/root

say() { echo "pieces-under-load: $*"; }
. "$src/scripts/sim-printer.sh"

hog_pids=()
stop_hogs() {
  local pid
  for pid in "${hog_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${hog_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  hog_pids=()
}
# A failure keeps the root for a look at its logs.
on_exit() {
  local status=$?
  stop_hogs
  sim_stop
  [ "$status" -eq 0 ] || echo "pieces-under-load: the root is kept in $work" >&2
}
trap 'on_exit' EXIT
trap 'fail "interrupted"' INT TERM

mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
bash "$src/scripts/install-icc.sh" "$root" "$build" >/dev/null
printf '[PRINTERSETTINGS]\nLOCALLUTEN=1\n' >"$root/home/root/vorelsettings.ini"

sim_start "continuous width 110 left 920"
wait_for 120 "print server on port 9100" port_open 9100

say "$hogs busy loops, $pages pages"
for _ in $(seq "$hogs"); do
  ( while :; do :; done ) &
  hog_pids+=("$!")
done
before=$(pieces_now)
# each page its own document, cut after it (pagesend's default)
for n in $(seq "$pages"); do
  "$build/tools/pagesend" --sample --timeout 120 >>"$root/pagesend.out" 2>&1 ||
    fail "page $n was not queued (pagesend exit $?)"
done
enough() { [ "$(pieces_now)" -ge $((before + pages)) ]; }
wait_for "$timeout" "$pages pieces" enough
# a piece too many would follow its page's piece at once
sleep 5
stop_hogs
sim_stop

mapfile -t made < <(grep -o 'mechsim: piece .*' "$root/mechsim.out" | sed -n "$((before + 1)),\$s/^mechsim: piece //p")
say "${#made[@]} pieces"
bad=0
for png in "${made[@]}"; do
  log=${png%.png}.log
  units=$(sed -n 's/^drop units cyan \([0-9]*\) magenta \([0-9]*\) yellow \([0-9]*\)$/\1 \2 \3/p' "$log" | tail -n 1)
  # its own verdict is not this run's: the figures are judged below
  figures=$("$build/tools/printcheck/printcheck" --sample "$png" 2>&1 || true)
  top=$(sed -n 's/^placement: top edge \(-*[0-9.]*\) mm.*/\1/p' <<<"$figures")
  cut=$(sed -n 's/^cut: \(-*[0-9.]*\) mm.*/\1/p' <<<"$figures")
  say "$(basename "$png"): drop units ${units:-none}, top ${top:-?} mm, cut ${cut:-?} mm after the page"
  read -r c m y <<<"${units:-0 0 0}"
  # one page: ink, its top on the piece's leading edge and the cut after its
  # last row (a blank piece has no ink, a doubled one a second page on it)
  if [ $((c + m + y)) -eq 0 ]; then
    say "  blank"; bad=$((bad + 1))
  elif ! awk -v t="${top:-x}" -v c="${cut:-x}" \
         'BEGIN { exit !(t ~ /^-?[0-9.]+$/ && c ~ /^-?[0-9.]+$/ && t * t <= 0.04 && c * c <= 0.04) }'; then
    say "  not one page from the piece's leading edge to its cut"; bad=$((bad + 1))
  fi
done
[ "${#made[@]}" -eq "$pages" ] || fail "${#made[@]} pieces for $pages pages"
[ "$bad" -eq 0 ] || fail "$bad of $pages pieces are not one page each"
rm -rf "$work"
say "$pages pages under $hogs busy loops: $pages pieces, each one page"
