# Sourced by scripts that run the simulated printer (demo.sh,
# make-profiles.sh, pieces-under-load.sh): mechsim and printcored under a
# root, pages sent to port 9100, the cut pieces they make. Set before use:
# src, build, root, speed, and `say` (a function that prints a line).
#   sim_start MEDIA     mechsim with that paper, and printcored; printcored's
#                       first start saves the driver's defaults as the QA file
#                       (started again until that file is valid)
#   sim_set_qa BYTE VALUE   one byte of the QA file; takes effect at the next
#                       server start (sim_restart_server)
#   sim_print TIMEOUT PAGESEND-ARGS...   sends a page and waits for the piece
#                       it makes; its PNG in $sim_piece
#   sim_stop            both programs ended
. "$src/scripts/qa-file.sh"
sim_pid="" server_pid="" sim_piece=""
qa_file=$root/opt/prj/tavolinQA.bin

sim_stop() {
  local pid
  for pid in $server_pid $sim_pid; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  server_pid="" sim_pid=""
}

# fail REASON: says so with the logs' last lines (fail_logs: which logs,
# default all three) and ends the script
fail() {
  echo "$(basename "$0" .sh): FAILED: $*" >&2
  for log in ${fail_logs:-mechsim.err mechsim.out printcored.err}; do
    [ -f "$root/$log" ] || continue
    echo "---- last lines of $log" >&2
    tail -n 30 "$root/$log" >&2
  done
  sim_stop
  exit 1
}

# printcored has ended: its exit status and its own last lines say why (the
# kernel's lines of mechsim do not)
server_ended() {
  local rc=0
  wait "$server_pid" 2>/dev/null || rc=$?
  server_pid=""
  fail_logs=printcored.err fail "printcored ended (exit $rc)"
}

# wait_for SECONDS DESCRIPTION COMMAND...: until the command succeeds
wait_for() {
  local limit=$(( $(date +%s) + $1 )) what=$2; shift 2
  until "$@"; do
    [ "$(date +%s)" -lt "$limit" ] || fail "no $what within the time allowed"
    [ -z "$sim_pid" ] || kill -0 "$sim_pid" 2>/dev/null || fail "mechsim ended"
    [ -z "$server_pid" ] || kill -0 "$server_pid" 2>/dev/null || server_ended
    sleep 0.2
  done
}
in_log() { grep -q -- "$2" "$root/$1" 2>/dev/null; }
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
pieces_now() { grep -c "mechsim: piece " "$root/mechsim.out" || true; }

sim_start_server() {
  TAVOLIN_ROOT="$root" TMPDIR="$root/tmp" QT_FORCE_STDERR_LOGGING=1 QT_QPA_PLATFORM=offscreen \
    "$build/server/printcored" >>"$root/printcored.err" 2>&1 &
  server_pid=$!
}

sim_stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
  fi
}

sim_restart_server() {
  sim_stop_server
  sim_start_server
  wait_for 120 "print server on port 9100" port_open 9100
}

sim_start() {
  say "starting mechsim and printcored under $root"
  TAVOLIN_ROOT="$root" HOSTK_ECHO_PRINTK=1 \
    "$build/host/mechsim/mechsim" --speed "$speed" --media "$1" \
    >"$root/mechsim.out" 2>"$root/mechsim.err" &
  sim_pid=$!
  wait_for 60 "mechsim" in_log mechsim.out "mechsim: serving "
  # First start: printcored finds no QA file and saves the driver's defaults;
  # started again until the file it saved is valid (qa-file.sh).
  qa_file_first_save "$qa_file" sim_start_server sim_stop_server
}

sim_set_qa() {
  qa_file_set "$qa_file" "$1" "$2"
}

sim_print() {
  local timeout=$1 before
  shift
  before=$(pieces_now)
  local rc=0
  "$build/tools/pagesend" "$@" >>"$root/pagesend.out" 2>&1 || rc=$?
  if [ "$rc" != 0 ]; then
    [ -z "$server_pid" ] || kill -0 "$server_pid" 2>/dev/null || server_ended
    fail "the page was not queued (pagesend exit $rc)"
  fi
  new_piece() { [ "$(pieces_now)" -gt "$before" ]; }
  wait_for "$timeout" "cut piece" new_piece
  sim_piece=$(grep -o 'mechsim: piece .*' "$root/mechsim.out" | sed -n "$((before + 1))s/^mechsim: piece //p")
}
