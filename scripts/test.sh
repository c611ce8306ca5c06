#!/usr/bin/env bash
# The test command: installs what is missing, configures and builds, compiles
# the kernel module against Debian's headers (beside the next steps), runs
# the tests under ASan+UBSan and TSan, replays the fuzz corpora and fuzzes
# each target for a few seconds, loads the module into Debian's armmp kernel
# booted under qemu-system-arm (scripts/kernel-load.sh), runs the whole test
# suite, the soak test with few pages, takes every screenshot the screenshot
# scripts take (scripts/screenshots-check.sh: each passes its screen check),
# and last cross-builds for the board's 32-bit ARM and runs the tests labelled
# armhf there under qemu-user (scripts/test-armhf.sh).
# Each step says how long it took, and each run of the tests what it skipped
# (scripts/ctest-skipped.sh: tests that did not run, cases skipped in tests
# that ran), which the end repeats.
#
# It is CI's run, held to an hour on two cores. What it runs follows the
# cores it has (nproc, which taskset narrows): on four or more, every step;
# on fewer, the build, the kernel module's compile check and boot, and the
# tests, while the two sanitizer builds, the fuzz targets, the ARM build
# (each a build of its own) and the screenshots are left out, each named with the command that
# runs it, at the start and again at the end. `scripts/test.sh --extended`
# runs everything on any machine and, for ARM, builds the whole tree and runs
# every test there (test-armhf.sh --all).
#   TAVOLIN_SKIP_SANITIZERS=1  skips the two sanitizer builds and the fuzz
#                              targets (quick local runs)
#   TAVOLIN_SKIP_ARMHF=1       skips the ARM build and its tests
#   TAVOLIN_FUZZ_SECONDS=N     seconds per fuzz target (default 5)
#   TAVOLIN_SOAK_PAGES=N       pages of the short soak run (default 10; the
#                              long run is `TAVOLIN_SOAK_PAGES=500 ctest -L soak`)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$root/build}
jobs=$(nproc)
extended=0
case "${1:-}" in
  --extended) extended=1 ;;
  "") ;;
  *) echo "test.sh: unknown argument $1 (--extended or nothing)" >&2; exit 2 ;;
esac

started=$SECONDS step="" step_started=$SECONDS
step() {   # the next step's name; says how long the last one took
  [ -z "$step" ] || echo "   $step: $(( SECONDS - step_started )) s"
  step=$1 step_started=$SECONDS
  [ -z "$step" ] || echo "== $step"
}

step "install"
bash "$root/scripts/install-deps.sh"

# The steps left out, one line each: what, and the command that runs it.
left_out=()
leave_out() { left_out+=("$1 (run: $2)"); echo "   left out on $jobs cores: $1 (run: $2)"; }

sanitizers=1 armhf=1 shots=1
[ "${TAVOLIN_SKIP_SANITIZERS:-0}" != 1 ] || sanitizers=0
[ "${TAVOLIN_SKIP_ARMHF:-0}" != 1 ] || armhf=0
if [ $extended = 0 ] && [ "$jobs" -lt 4 ]; then
  # Fewer than four cores: the steps that are whole builds of their own do
  # not fit the hour beside the build and the tests.
  if [ $sanitizers = 1 ]; then
    sanitizers=0
    leave_out "the ASan+UBSan build and its tests" "bash scripts/test.sh --extended"
    leave_out "the TSan build and its tests" "bash scripts/test.sh --extended"
    leave_out "the fuzz targets" "bash scripts/fuzz.sh -t 5"
  fi
  if [ $armhf = 1 ]; then
    armhf=0
    leave_out "the ARM build and its tests under qemu-user" "bash scripts/test-armhf.sh"
  fi
  shots=0
  leave_out "every screenshot with its screen check" "bash scripts/screenshots-check.sh"
fi

# What each ctest run skipped (scripts/ctest-skipped.sh), said after its
# verdict and again at the end when something was.
skipped=()
say_skipped() {   # label, build dir, ctest's output
  local line
  line="$1: $(bash "$root/scripts/ctest-skipped.sh" "$2" "$3")"
  echo "$line"
  [[ $line == *": skipped: none" ]] || skipped+=("$line")
}

run_ctest_quietly() {   # label, build dir, env...
  local label=$1 dir=$2; shift 2
  local log="$dir/ctest.log"
  if env "$@" ctest --test-dir "$dir" -j "$jobs" --output-on-failure -LE nosan >"$log" 2>&1; then
    echo "$label: $(grep -E 'tests passed' "$log" || echo 'no tests')"
    say_skipped "$label" "$dir" "$log"
  else
    cat "$log"
    echo "$label: tests failed" >&2
    exit 1
  fi
}

configure_and_build() {   # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

step "build"
configure_and_build "$build" -DTAVOLIN_DEBUG_INFO=OFF

# The kernel module check unpacks and prepares a kernel tree, mostly on one
# core: it runs beside the sanitizer builds, and its verdict comes after them.
kmod_log=$build/check-kmod.log
bash "$root/scripts/check-kmod.sh" >"$kmod_log" 2>&1 &
kmod_pid=$!
trap 'kill "$kmod_pid" 2>/dev/null || true' EXIT

if [ $sanitizers = 1 ]; then
  step "ASan+UBSan"
  configure_and_build "$build-asan" -DTAVOLIN_SANITIZE=address
  run_ctest_quietly "ASan+UBSan" "$build-asan" ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
  step "TSan"
  configure_and_build "$build-tsan" -DTAVOLIN_SANITIZE=thread
  run_ctest_quietly "TSan" "$build-tsan"
  step "fuzz targets"
  # the build's output only when it fails; one line per target
  if ! fuzz_log=$(TAVOLIN_FUZZ_BUILD_DIR="$build-fuzz" bash "$root/scripts/fuzz.sh" \
                    -t "${TAVOLIN_FUZZ_SECONDS:-5}" -j "$jobs" 2>&1); then
    echo "$fuzz_log"
    echo "fuzz targets: a finding (the input is under $build-fuzz/fuzz-artifacts)" >&2
    exit 1
  fi
  echo "$fuzz_log" | grep -E '^fuzz_'
fi

step "kernel module compile check"
# only its verdict when it passes; everything it printed when it fails
if ! wait "$kmod_pid"; then
  cat "$kmod_log"
  exit 1
fi
tail -n 1 "$kmod_log"

step "kernel module in Debian's armmp kernel under qemu-system-arm"
TAVOLIN_KLOAD_BUILT=1 bash "$root/scripts/kernel-load.sh"

step "tests, with a short soak"
TAVOLIN_SOAK_PAGES=${TAVOLIN_SOAK_PAGES:-10} ctest --test-dir "$build" -j "$jobs" --output-on-failure \
  | tee "$build/ctest.log"
say_skipped "tests" "$build" "$build/ctest.log"

if [ $shots = 1 ]; then
  step "screenshots and their screen checks"
  bash "$root/scripts/screenshots-check.sh" "$build"
fi

if [ $armhf = 1 ]; then
  step "armhf under qemu-user"
  armhf_args=()
  [ $extended = 0 ] || armhf_args=(--all)
  TAVOLIN_ARMHF_BUILD_DIR="$build-armhf" TAVOLIN_ARMHF_JOBS=$jobs \
    bash "$root/scripts/test-armhf.sh" "${armhf_args[@]}"
fi
step ""
echo "== passed in $(( (SECONDS - started + 30) / 60 )) min"
for line in "${left_out[@]}"; do
  echo "   left out on $jobs cores: $line"
done
for line in "${skipped[@]}"; do
  echo "   $line"
done
