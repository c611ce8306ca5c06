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

sim_pid="" server_pid="" hog_pids=()
stop_all() {
  local pid
  for pid in "${hog_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${hog_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  hog_pids=()
  for pid in $server_pid $sim_pid; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  server_pid="" sim_pid=""
}
fail() {
  echo "pieces-under-load: FAILED: $*" >&2
  stop_all
  echo "pieces-under-load: the root is kept in $work" >&2
  exit 1
}
trap 'stop_all' EXIT
trap 'fail "interrupted"' INT TERM

wait_for() {   # SECONDS DESCRIPTION COMMAND...
  local limit=$(( $(date +%s) + $1 )) what=$2; shift 2
  until "$@"; do
    [ "$(date +%s)" -lt "$limit" ] || fail "no $what within the time allowed"
    kill -0 "$sim_pid" 2>/dev/null || fail "mechsim ended"
    [ -z "$server_pid" ] || kill -0 "$server_pid" 2>/dev/null || fail "printcored ended"
    sleep 0.2
  done
}
in_log() { grep -q -- "$2" "$root/$1" 2>/dev/null; }
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
pieces() { grep -c "mechsim: piece " "$root/mechsim.out" || true; }

mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
bash "$src/scripts/install-icc.sh" "$root" "$build" >/dev/null
printf '[PRINTERSETTINGS]\nLOCALLUTEN=1\n' >"$root/home/root/vorelsettings.ini"

TAVOLIN_ROOT="$root" "$build/host/mechsim/mechsim" --speed "$speed" --media "continuous width 110 left 920" \
  >"$root/mechsim.out" 2>"$root/mechsim.err" &
sim_pid=$!
wait_for 60 "mechsim" in_log mechsim.out "mechsim: serving "
TAVOLIN_ROOT="$root" TMPDIR="$root/tmp" QT_FORCE_STDERR_LOGGING=1 QT_QPA_PLATFORM=offscreen \
  "$build/server/printcored" >>"$root/printcored.err" 2>&1 &
server_pid=$!
wait_for 120 "print server on port 9100" port_open 9100

say "$hogs busy loops, $pages pages"
for _ in $(seq "$hogs"); do
  ( while :; do :; done ) &
  hog_pids+=("$!")
done
before=$(pieces)
# each page its own document, cut after it (pagesend's default)
for n in $(seq "$pages"); do
  "$build/tools/pagesend" --sample --timeout 120 >>"$root/pagesend.out" 2>&1 ||
    fail "page $n was not queued (pagesend exit $?)"
done
enough() { [ "$(pieces)" -ge $((before + pages)) ]; }
wait_for "$timeout" "$pages pieces" enough
# a piece too many would follow its page's piece at once
sleep 5
stop_all

mapfile -t made < <(grep -o 'mechsim: piece .*' "$root/mechsim.out" | sed -n "$((before + 1)),\$s/^mechsim: piece //p")
say "${#made[@]} pieces"
bad=0
for png in "${made[@]}"; do
  log=${png%.png}.log
  units=$(sed -n 's/^drop units cyan \([0-9]*\) magenta \([0-9]*\) yellow \([0-9]*\)$/\1 \2 \3/p' "$log" | tail -n 1)
  figures=$("$build/tools/printcheck/printcheck" --sample "$png" 2>&1)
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
