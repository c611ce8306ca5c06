#!/usr/bin/env bash
# verdict.sh <serial log> <rounds|badpool> <signature> [rounds] [unbind 0/1]
# Reads the "@@ " lines that the guest's init wrote and the kernel's own lines,
# prints one line per round and every fault found; exits 1 on any fault.
set -euo pipefail
mode=$2 sig=$3 rounds=${4:-0} unbind=${5:-0}
name=$(basename "$1")
# the serial console ends its lines with CR LF
log=$(mktemp)
trap 'rm -f "$log"' EXIT
tr -d '\r' <"$1" >"$log"
limit_ms=5000
faults=()
fault() { faults+=("$*"); }
# the guest's line for a step ("" where it is missing)
line() { grep -m1 "^@@ $1 " "$log" | sed 's/^@@ //' || true; }
# field <line> <name>: the value after "name=" (or after "name ")
field() { sed -n "s/.* $2[= ]\([^ ]*\).*/\1/p" <<<"$1"; }
expect_rc0() {
  local l; l=$(line "$1")
  if [ -z "$l" ]; then fault "$1: no result (the guest stopped before it)"
  elif [ "$(field "$l" rc)" != 0 ]; then fault "$1 failed: $l"; fi
}
expect_fast() {
  local l ms; l=$(line "$1"); ms=$(field "$l" ms)
  [ -z "$ms" ] || [ "$ms" -lt $limit_ms ] || fault "$1 took $ms ms (limit $limit_ms ms)"
}

grep -q '^@@ end' "$log" ||
  fault "the guest did not finish (time limit, panic or hang); its last lines:
$(tail -n 15 "$log" | sed 's/^/    /')"
splats=$(grep -nE 'WARNING:|BUG:|Oops|Unable to handle|INFO: task .* blocked|blocked for more than|lockdep|possible (recursive|circular) locking|refcount_t:|list_(add|del) corruption|sleeping function called|Bad page|Kernel panic|kernel BUG' "$log" | grep -v ':@@ ' || true)
[ -z "$splats" ] || fault "the kernel reported $(grep -c . <<<"$splats") problem line(s):
$(sed 's/^/    /' <<<"$splats" | head -n 40)"

if [ "$mode" = badpool ]; then
  for s in insmod-stubs insmod-mechdrive rmmod-mechdrive rmmod-stubs; do expect_rc0 "badpool $s"; done
  l=$(line "badpool dev")
  echo "badpool: $l; the driver's errors:"
  grep '^@@ badpool error: ' "$log" | sed 's/^@@ badpool error: /    /' || true
  [ "$(field "$l" dev)" = absent ] || fault "probe with an unusable memory pool made /dev/enc-pwm"
  [ "$(field "$l" threads)" = 0 ] || fault "probe with an unusable memory pool left a loop thread running"
  grep -q '^@@ badpool error: ' "$log" || fault "probe with an unusable memory pool logged no error"
else
  for r in $(seq 1 "$rounds"); do
    for s in insmod-stubs insmod-mechdrive map rmmod-mechdrive rmmod-stubs; do expect_rc0 "round $r $s"; done
    expect_fast "round $r rmmod-mechdrive"
    h=$(line "round $r hold")
    [ "$(field "$h" dev)" = present ] || fault "round $r: no /dev/enc-pwm after insmod ($h)"
    [ "${h##* threads }" != 0 ] || fault "round $r: no loop thread running after probe"
    m=$(line "round $r map")
    [[ "$m" == *"signature '$sig'"* ]] || fault "round $r: the mapped page does not show the driver's block ('$sig'): $m"
    left=$(line "round $r left")
    [ "$(field "$left" threads)" = 0 ] || fault "round $r: a loop thread is left after rmmod ($left)"
    [[ "$left" == *"lsmod []"* ]] || fault "round $r: modules left after rmmod ($left)"
    echo "round $r: hold $(field "$h" hold) s, /dev/enc-pwm $(field "$h" dev), loop threads ${h##* threads }," \
      "page read: $(sed -n "s/.*signature \('[^']*'\).*/\1/p" <<<"$m"), rmmod mechdrive rc $(field "$(line "round $r rmmod-mechdrive")" rc)" \
      "in $(field "$(line "round $r rmmod-mechdrive")" ms) ms, left threads $(field "$left" threads)"
  done
  if [ "$unbind" = 1 ]; then
    for s in insmod-stubs insmod-mechdrive mapcheck filler rmmod-mechdrive rmmod-stubs; do expect_rc0 "unbind $s"; done
    u=$(line "unbind unbind")
    echo "unbind: $(line "unbind rmmod-while-mapped"); $u"
    grep -E '^MAPCHECK|^FILLER' "$log" | sed 's/^/    /' || true
    if [ "$(field "$u" rc)" = 0 ]; then expect_fast "unbind unbind"
    else echo "    (the unbind was refused while mapped)"; fi
    after=$(grep -m1 '^MAPCHECK after' "$log" || true)
    [[ "$(grep -m1 '^MAPCHECK mapped' "$log" || true)" == *"signature '$sig'"* ]] ||
      fault "unbind: the mapping did not show the driver's block before the unbind"
    [[ "$after" == *"signature '$sig'"* ]] ||
      fault "unbind: after the unbind the mapping no longer shows the driver's block: $after"
    [[ "$after" == *"filler's data: 0 of"* ]] ||
      fault "unbind: another program's memory shows through the mapping: $after"
    grep -q '^FILLER pages of its own memory changed by someone else: 0 of' "$log" ||
      fault "unbind: another program's memory was changed through the mapping: $(grep -m1 '^FILLER pages' "$log" || echo 'no count')"
    [ "$(field "$(line "unbind left")" threads)" = 0 ] || fault "unbind: a loop thread is left after rmmod"
  fi
fi
if [ ${#faults[@]} -gt 0 ]; then
  for f in "${faults[@]}"; do echo "kernel-load: FAIL ($name): $f" >&2; done
  exit 1
fi
echo "kernel-load: $name: all checks passed"
