#!/usr/bin/env bash
# target_speed.sh - does the page pipeline keep ahead of the pen on a
# processor as slow as the printer's?
#
# The printer's board has two ARM cores, each about 15 times slower than one
# core of this machine for this work. The benchmark stands that in with two
# of the CPUs it may run on and a CPU cgroup: printcored runs on those two,
# so its page pipeline splits its work over two threads as on the board,
# under a quota of 2/15 of one core (13,333 us of every 100,000 us);
# mechsim runs unlimited at real-time pace (--speed 1), as the mechanism
# does. A tall page (the 600 dpi sample page four times,
# 2504 x 5760) goes to port 9100 at each quality asked for (2, the standard
# quality, and 4, high quality with three times the rows through its wide
# overlap), first with printcored free, then limited, and the benchmark
# reports for each:
#   - the seconds from sending the page to its cut, the end of the page on
#     the printer, and to mechsim's picture of the piece, which mechsim
#     draws after the cut on this machine's time and which the printer
#     does not have; the comparison with the free run takes the cut;
#   - the driver's swath waits ("!!C:" lines, one per 10 ms the pen waited
#     for swath data), before and after the first pass;
#   - the processor time printcored spent on the page and the page
#     pipeline's own time ("IMG END Proc").
# The limited run should come out within 10 % of the free one, with no
# swath wait after the first pass. The first page after printcored starts
# is reported apart: it builds its colour transform, which the pages after
# it reuse, and at quality 4 it grows the work buffers beyond the standard
# page's, which printcored brings in when it starts.
#
# It is a benchmark, never run by the tests. It runs in a network namespace
# of its own (tests/support/netns_run), so its ports meet nobody else's; the
# cgroup it makes is removed when it ends. Where no CPU cgroup can be made
# (neither cgroup v2 with the cpu controller nor v1's cpu hierarchy, or no
# right to write there) it says so and exits 0 without a figure.
#
#   TAVOLIN_BUILD_DIR      the build folder (default build/)
#   TARGET_SPEED_QUALITIES the qualities to print (default "2 4")
#   TARGET_SPEED_RUNS      limited runs per quality (default 1)
#   TARGET_SPEED_PAGES     pages per run, one after the other (default 2: the
#                          first page after printcored starts, and one more)
#   TARGET_SPEED_CPUS      the CPUs printcored runs on (default the first two
#                          this script may run on)
#   TARGET_SPEED_QUOTA_US  quota per period (default 13333)
#   TARGET_SPEED_PERIOD_US period (default 100000)
#   TARGET_SPEED_TIMEOUT   seconds to wait for a piece (default 300)
#   TARGET_SPEED_FREE=0    skip the unlimited runs
#   TARGET_SPEED_PERF=DIR  record each page's printcored with perf into DIR
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$src/build}
qualities=${TARGET_SPEED_QUALITIES:-"2 4"}
runs=${TARGET_SPEED_RUNS:-1}
quota=${TARGET_SPEED_QUOTA_US:-13333}
period=${TARGET_SPEED_PERIOD_US:-100000}
timeout=${TARGET_SPEED_TIMEOUT:-300}
pages=${TARGET_SPEED_PAGES:-2}
free_runs=${TARGET_SPEED_FREE:-1}

say() { echo "target_speed: $*"; }

for prog in host/mechsim/mechsim server/printcored tools/pagesend bench/tall_page tests/support/netns_run; do
  [ -x "$build/$prog" ] || { say "build $build/$prog first"; exit 1; }
done

# A namespace of our own for ports 9100 and 9999.
if [ -z "${TARGET_SPEED_NETNS:-}" ]; then
  if ! "$build/tests/support/netns_run" --probe; then
    say "no network namespace can be made here: not run"
    exit 0
  fi
  TARGET_SPEED_NETNS=1 exec "$build/tests/support/netns_run" bash "$0" "$@"
fi

# ---- the CPU cgroup ----------------------------------------------------------
cg="" cg_kind=""
make_cgroup() {
  local mnt type opts name=tavolin-target-speed.$$
  # cgroup v2: a cgroup2 mount whose children may use the cpu controller.
  while read -r _ mnt type opts _; do
    [ "$type" = cgroup2 ] || continue
    grep -qw cpu "$mnt/cgroup.subtree_control" 2>/dev/null || continue
    if mkdir "$mnt/$name" 2>/dev/null; then
      if [ -w "$mnt/$name/cpu.max" ] && echo "$quota $period" >"$mnt/$name/cpu.max" 2>/dev/null; then
        cg=$mnt/$name cg_kind="cgroup v2 cpu.max"
        return 0
      fi
      rmdir "$mnt/$name" 2>/dev/null || true
    fi
  done </proc/mounts
  # cgroup v1: the hierarchy that holds the cpu controller.
  while read -r _ mnt type opts _; do
    [ "$type" = cgroup ] || continue
    case ",$opts," in *,cpu,*) ;; *) continue ;; esac
    if mkdir "$mnt/$name" 2>/dev/null; then
      if echo "$period" >"$mnt/$name/cpu.cfs_period_us" 2>/dev/null &&
         echo "$quota" >"$mnt/$name/cpu.cfs_quota_us" 2>/dev/null; then
        cg=$mnt/$name cg_kind="cgroup v1 cpu.cfs_quota_us"
        return 0
      fi
      rmdir "$mnt/$name" 2>/dev/null || true
    fi
  done </proc/mounts
  return 1
}
if ! make_cgroup; then
  say "no CPU cgroup can be made here (cgroup v2 cpu.max or v1 cpu.cfs_quota_us): no figure"
  exit 0
fi

. "$src/scripts/qa-file.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/target_speed.XXXXXX")
root=$work/root
qa_file=$root/opt/prj/tavolinQA.bin
sim_pid="" server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  server_pid=""
}
cleanup() {
  stop_server
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  [ -z "$cg" ] || rmdir "$cg" 2>/dev/null || say "could not remove $cg"
  [ -n "${TARGET_SPEED_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  say "FAILED: $*" >&2
  for log in mechsim.err printcored.err; do
    [ -f "$work/$log" ] && { echo "---- last lines of $log" >&2; tail -n 20 "$work/$log" >&2; }
  done
  exit 1
}

# wait_for SECONDS WHAT COMMAND...
wait_for() {
  local secs=$1 limit=$(( $(date +%s) + $1 )) what=$2; shift 2
  until "$@"; do
    [ "$(date +%s)" -lt "$limit" ] || fail "no $what within $secs s"
    kill -0 "$sim_pid" 2>/dev/null || fail "mechsim ended"
    [ -z "$server_pid" ] || kill -0 "$server_pid" 2>/dev/null || fail "printcored ended"
    sleep 0.05
  done
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
pieces() { grep -c "mechsim: piece " "$work/mechsim.out" || true; }
# cut_after N: the driver has cut after a page it began printing past line N
# of its log.
cut_after() {
  tail -n +"$(( $1 + 1 ))" "$work/mechsim.err" |
    awk '/page_print:/ { printing = 1 } printing && /test_cutter: cut/ { cut = 1 } END { exit !cut }'
}
# printed_piece_after N: a piece after the first N has passes on it (a job
# that ended before its page came cuts a blank one).
printed_piece_after() {
  local log
  for log in $(grep "mechsim: piece " "$work/mechsim.out" | tail -n +"$(( $1 + 1 ))" |
               sed 's/^mechsim: piece //; s/\.png$/.log/'); do
    grep -q "^pass " "$log" 2>/dev/null && return 0
  done
  return 1
}

# ---- the printer: the demo's root, 600 dpi, colour conversion on -------------
mkdir -p "$root/tmp" "$root/home/root" "$root/opt/prj"
bash "$src/scripts/install-icc.sh" "$root" "$build" >/dev/null
printf '[PRINTERSETTINGS]\nLOCALLUTEN=1\nINPUTDPI=1\n' >"$root/home/root/vorelsettings.ini"
"$build/bench/tall_page" "$work/tall.png" >/dev/null

# The board's two cores: the first two CPUs this script may run on.
server_cpus=${TARGET_SPEED_CPUS:-$(awk '/^Cpus_allowed_list:/ {
    n = split($2, parts, ","); out = ""; k = 0
    for (i = 1; i <= n && k < 2; ++i) {
      m = split(parts[i], r, "-"); hi = (m > 1 ? r[2] : r[1]) + 0
      for (c = r[1] + 0; c <= hi && k < 2; ++c) { out = out (k ? "," : "") c; ++k }
    }
    print out }' /proc/self/status)}
[ -n "$server_cpus" ] || fail "no CPUs for printcored"

# start_server [limited]
start_server() {
  local into=/dev/null
  [ "${1:-}" = limited ] && into=$cg/cgroup.procs
  TAVOLIN_ROOT="$root" TMPDIR="$root/tmp" QT_FORCE_STDERR_LOGGING=1 QT_QPA_PLATFORM=offscreen \
    taskset -c "$server_cpus" \
    bash -c 'echo $$ >"$1" && shift && exec "$@"' _ "$into" "$build/server/printcored" \
    >>"$work/printcored.err" 2>&1 &
  server_pid=$!
}

TAVOLIN_ROOT="$root" HOSTK_ECHO_PRINTK=1 \
  "$build/host/mechsim/mechsim" --speed 1 --media "continuous width 110 left 920" \
  >"$work/mechsim.out" 2>"$work/mechsim.err" &
sim_pid=$!
wait_for 60 "mechsim" grep -q "mechsim: serving " "$work/mechsim.out"
# First start: printcored saves the driver's QA defaults, started again until
# the file it saved is valid (qa-file.sh); lcms_mode (QA byte 54) 3 converts
# through the ICC profiles.
qa_file_first_save "$qa_file" start_server stop_server
stop_server
qa_file_set "$qa_file" 54 3

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
cpu_secs() { awk -v c="$1" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", c / hz }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
# Until the driver's log has been quiet for a second (the start-up's stop,
# homing and capping are over), at most 30 s.
settle() {
  local n m i
  n=$(wc -l <"$work/mechsim.err")
  for i in $(seq 30); do
    sleep 1
    m=$(wc -l <"$work/mechsim.err")
    [ "$m" != "$n" ] || return 0
    n=$m
  done
}

# print_page QUALITY MODE PAGE: one page; prints a result line
print_page() {
  local q=$1 mode=$2 n=$3 before_log before_err before_pieces t0 t_queued t_cut t1 ticks0 ticks_queued ticks1 secs cut_secs blank
  local waits_first waits_later proc
  settle
  before_err=$(wc -l <"$work/mechsim.err")
  before_log=$(wc -l <"$work/printcored.err")
  before_pieces=$(pieces)
  ticks0=$(cpu_ticks "$server_pid")
  local perf_pid=""
  if [ -n "${TARGET_SPEED_PERF:-}" ]; then
    mkdir -p "$TARGET_SPEED_PERF"
    perf record -q -g -p "$server_pid" -o "$TARGET_SPEED_PERF/q$q-$mode-page$n.$(date +%H%M%S).data" 2>/dev/null &
    perf_pid=$!
    sleep 1
  fi
  t0=$(date +%s.%N)
  "$build/tools/pagesend" --quality "$q" --timeout 120 "$work/tall.png" >>"$work/pagesend.out" 2>&1 ||
    fail "the page was not queued"
  t_queued=$(date +%s.%N)
  ticks_queued=$(cpu_ticks "$server_pid")
  wait_for "$timeout" "cut" cut_after "$before_err"
  t_cut=$(date +%s.%N)
  wait_for "$timeout" "printed piece" printed_piece_after "$before_pieces"
  t1=$(date +%s.%N)
  ticks1=$(cpu_ticks "$server_pid")
  if [ -n "$perf_pid" ]; then
    kill -INT "$perf_pid" 2>/dev/null || true
    wait "$perf_pid" 2>/dev/null || true
  fi
  secs=$(elapsed "$t0" "$t1")
  cut_secs=$(elapsed "$t0" "$t_cut")
  blank=$(( $(pieces) - before_pieces - 1 ))
  # "!!C:<selected>:<converted>:<buffer>,<swath> (...)": one per 10 ms of waiting.
  read -r waits_first waits_later < <(tail -n +"$((before_err + 1))" "$work/mechsim.err" |
    sed -n 's/.*!!C:[0-9a-f]*:[0-9a-f]*:[0-9]*,\([0-9]*\).*/\1/p' |
    awk '{ if ($1 == 0) f++; else l++ } END { print f + 0, l + 0 }')
  proc=$(tail -n +"$((before_log + 1))" "$work/printcored.err" | sed -n 's/.*IMG END Proc : \([0-9]*\).*/\1/p' | tail -n 1)
  tail -n +"$((before_log + 1))" "$work/printcored.err" | grep -q "New Color Profile applied" ||
    fail "the page was not colour-converted"
  printf 'quality %s %-7s page %d  cut after %6.2f s (queued after %5.2f s, piece drawn after %6.2f s)  swath waits %3d before, %3d after the first pass  printcored CPU %5.2f s (%5.2f s until queued)  pipeline %s ms%s\n' \
    "$q" "$mode" "$n" "$cut_secs" "$(elapsed "$t0" "$t_queued")" "$secs" "$waits_first" "$waits_later" \
    "$(cpu_secs $(( ticks1 - ticks0 )))" "$(cpu_secs $(( ticks_queued - ticks0 )))" \
    "${proc:-?}" "$([ "$blank" -le 0 ] || echo "  ($blank blank piece(s) cut before it)")"
  echo "$q $mode $n $cut_secs $waits_later" >>"$work/results"
}

# print_run QUALITY MODE: printcored started, the pages, printcored stopped
print_run() {
  local n
  start_server "$2"
  wait_for 120 "print server on port 9100" port_open 9100
  for n in $(seq "$pages"); do
    print_page "$1" "$2" "$n"
  done
  stop_server
}

say "printcored on CPUs $server_cpus, limited to $quota us per $period us ($cg_kind); $(uptime | sed 's/.*load/load/')"
: >"$work/results"
for q in $qualities; do
  [ "$free_runs" = 0 ] || print_run "$q" free
  for _ in $(seq "$runs"); do
    print_run "$q" limited
  done
done
# Each limited run against the free run of its quality.
awk '$2 == "free" { free[$1 " " $3] = $4 }
     $2 == "limited" && (($1 " " $3) in free) {
       f = free[$1 " " $3]
       printf "quality %s page %d: cut after %.1f s limited = %+.1f %% against %.1f s free, %d swath waits after the first pass\n",
              $1, $3, $4, 100 * ($4 / f - 1), f, $5 }' "$work/results"
