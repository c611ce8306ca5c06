#!/usr/bin/env bash
# Compiles driver/ as a real kernel module against Debian's kernel headers
# with W=1, next to a stub module that exports the outside modules' symbols.
# Fails on any warning. The module is never loaded.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kdir=${KDIR:-$(ls -d /usr/src/linux-headers-*-amd64 2>/dev/null | sort -V | tail -n 1)}
if [ -z "$kdir" ] || [ ! -d "$kdir" ]; then
  echo "check-kmod: no kernel headers under /usr/src (install linux-headers-amd64)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/stubs" "$work/mechdrive"
cp "$root"/host/kstubs/Kbuild "$root"/host/kstubs/*.c "$root"/driver/outside.h "$work/stubs/"
cp "$root"/driver/Kbuild "$root"/driver/*.c "$root"/driver/*.h "$work/mechdrive/"

status=0
make -s -C "$kdir" M="$work/stubs" W=1 modules >"$work/stubs.log" 2>&1 || status=$?
if [ $status -eq 0 ]; then
  make -s -C "$kdir" M="$work/mechdrive" W=1 KBUILD_EXTRA_SYMBOLS="$work/stubs/Module.symvers" \
    MECHDRIVE_BUILD_DATE="$(date -u +%Y-%m-%d)" modules >"$work/mechdrive.log" 2>&1 || status=$?
fi
cat "$work"/*.log
if [ $status -ne 0 ]; then
  echo "check-kmod: module build failed" >&2
  exit 1
fi
if grep -qE 'warning|error' "$work"/*.log; then
  echo "check-kmod: the module build printed warnings" >&2
  exit 1
fi
ls "$work/mechdrive/mechdrive.ko" >/dev/null
echo "check-kmod: mechdrive.ko built against $(basename "$kdir") with W=1, no warnings"
