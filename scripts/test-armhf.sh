#!/usr/bin/env bash
# Cross-builds the tree for the printer's board (32-bit ARM, the flags of
# cmake/armhf-toolchain.cmake) and runs its tests under qemu-user, each test
# in user, PID and network namespaces of its own (scripts/armhf-sandbox.sh,
# which refuses a qemu older than 8).
#   (no argument)  the tests labelled armhf (server, common, tools, host and
#                  driver) and only what they link: what CI runs
#   --all          the whole tree and every test (about an hour on 2 cores)
#   TAVOLIN_ARMHF_BUILD_DIR  build directory (default: build-armhf of the checkout)
#   TAVOLIN_ARMHF_JOBS       parallel compiles and tests (default: nproc)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_ARMHF_BUILD_DIR:-$root/build-armhf}
jobs=${TAVOLIN_ARMHF_JOBS:-$(nproc)}
all=0
[ "${1:-}" = --all ] && all=1

# Before anything ARM runs (the build runs some of its tools).
bash "$root/scripts/armhf-sandbox.sh" --check

cmake -S "$root" -B "$build" -G Ninja -DTAVOLIN_DEBUG_INFO=OFF \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/armhf-toolchain.cmake" >/dev/null
if [ $all = 1 ]; then
  cmake --build "$build" -j "$jobs"
  selection=()
else
  # Each test is a program of the same name; it brings what it runs.
  mapfile -t targets < <(ctest --test-dir "$build" -N -L '^armhf$' \
                           | sed -n 's/^ *Test *#[0-9]*: *//p')
  [ ${#targets[@]} -gt 0 ] || { echo "test-armhf: no test labelled armhf" >&2; exit 1; }
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
  selection=(-L '^armhf$')
fi

log=$build/ctest.log
if ctest --test-dir "$build" -j "$jobs" --output-on-failure "${selection[@]}" >"$log" 2>&1; then
  echo "armhf: $(grep -E 'tests passed' "$log")"
  echo "armhf: $(bash "$root/scripts/ctest-skipped.sh" "$build" "$log")"
else
  cat "$log"
  echo "armhf: tests failed" >&2
  exit 1
fi
