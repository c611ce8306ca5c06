#!/usr/bin/env bash
# Loads the module into Debian's armmp kernel on qemu's ARM "virt" board and
# checks load, probe, mapping, unbind and removal. Run as root (unshare).
#
# The modules come from check-kmod.sh's armhf build (the armmp kernel's
# headers, configuration and vermagic; the kernel image is unpacked there
# too). The board: qemu-system-arm -M virt with a device tree that gives the
# driver a CMA pool, its register block in reserved RAM, two interrupts and
# its GPIO lines (kernel-load/make-dtb.sh); a busybox initramfs whose init
# (kernel-load/init) does the steps. Each boot runs qemu in its own network,
# IPC and PID namespaces, with no network device and under a time limit.
#
# Two boots, both with slub_debug=FZPU page_poison=1 and a 10 s hung-task
# limit:
#   rounds   one round per hold (TAVOLIN_KLOAD_HOLDS, default 3,3,40 seconds:
#            removal during the loop thread's start-up and after it): insmod
#            of both modules, /dev/enc-pwm and the loop thread present, a page
#            of the region mapped and read by a user program, rmmod; then the
#            device unbound while a program maps the whole region, and another
#            program filling memory must not show through that mapping;
#   badpool  a pool of a size the kernel cannot use: probe must fail with an
#            error and no kernel warning.
# Fails (exit 1) on any non-zero exit code, kernel oops/BUG/WARNING/lockdep/
# hung-task line, rmmod or unbind of 5 s or more, loop thread left, or memory
# showing through the mapping, printing each cause. Serial logs are in
# <build>/kernel-load/serial-*.log.
#   TAVOLIN_BUILD_DIR      build directory (default: build/ of the checkout)
#   TAVOLIN_KLOAD_BUILT=1  the armhf modules were just built by check-kmod.sh
#   TAVOLIN_KLOAD_HOLDS    the rounds' holds in seconds, comma-separated
#   TAVOLIN_KLOAD_LIMIT    each boot's time limit in seconds (default 600)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
here=$root/scripts/kernel-load
build=${TAVOLIN_BUILD_DIR:-$root/build}
kmod=$build/kmod/armhf
dir=$build/kernel-load
holds=${TAVOLIN_KLOAD_HOLDS:-3,3,40}
limit=${TAVOLIN_KLOAD_LIMIT:-600}
qopts="-M virt,highmem=off -cpu cortex-a15 -smp 2 -m 1024"
debug="slub_debug=FZPU page_poison=1 sysctl.kernel.hung_task_timeout_secs=10"
mkdir -p "$dir"

fail() {
  echo "kernel-load: $*" >&2
  exit 1
}
[ "$(id -u)" = 0 ] || fail "run as root (qemu runs in namespaces of its own)"
command -v qemu-system-arm >/dev/null || fail "no qemu-system-arm (run scripts/install-deps.sh)"
command -v dtc >/dev/null && command -v cpio >/dev/null || fail "no dtc or cpio (run scripts/install-deps.sh)"

t0=$SECONDS
if [ "${TAVOLIN_KLOAD_BUILT:-0}" != 1 ]; then
  TAVOLIN_KMOD_ARCHES=armhf bash "$root/scripts/check-kmod.sh" >"$dir/check-kmod.log" 2>&1 ||
    { cat "$dir/check-kmod.log"; fail "the armhf module build failed"; }
  tail -n 1 "$dir/check-kmod.log"
fi
kernel=$(ls "$kmod"/armmp/boot/vmlinuz-* 2>/dev/null | head -n 1)
[ -n "$kernel" ] || fail "no armmp kernel under $kmod/armmp (check-kmod.sh unpacks it)"
for ko in "$kmod/stubs/mechdrive_outside_stubs.ko" "$kmod/mechdrive/mechdrive.ko"; do
  [ -f "$ko" ] || fail "no $ko"
done

# busybox for the guest, kept per version
bb_version=$(apt-cache policy busybox-static:armhf | sed -n 's/^ *Candidate: //p')
[ -n "$bb_version" ] && [ "$bb_version" != "(none)" ] || fail "no busybox-static:armhf in the package lists"
if [ "$(cat "$dir/busybox.key" 2>/dev/null)" != "$bb_version" ] || [ ! -f "$dir/busybox" ]; then
  rm -rf "$dir/deb"; mkdir -p "$dir/deb"
  (cd "$dir/deb" && apt-get download -q "busybox-static:armhf=$bb_version") >"$dir/deb/download.log" 2>&1 ||
    { cat "$dir/deb/download.log"; fail "apt-get download busybox-static:armhf failed"; }
  dpkg-deb -x "$dir"/deb/*.deb "$dir/deb/x"
  cp "$dir/deb/x/bin/busybox" "$dir/busybox"
  rm -rf "$dir/deb"
  echo "$bb_version" >"$dir/busybox.key"
fi

# what the driver's block must show, and its size, from the driver's header
sig=$(sed -n 's/^#define PI_SIGNATURE_DRIVER *"\(.*\)".*/\1/p' "$root/driver/printer_info.h")
region=$(sed -n 's/^#define PI_REGION_SIZE *\(0x[0-9a-fA-F]*\).*/\1/p' "$root/driver/printer_info.h")
[ -n "$sig" ] && [ -n "$region" ] || fail "no PI_SIGNATURE_DRIVER or PI_REGION_SIZE in driver/printer_info.h"

# device trees: the pool is the region plus 16 MB, a multiple of 8 MB; the
# bad one is 4 MB larger than the region, not a multiple of 8 MB
export SRC=$root QOPTS=$qopts
bash "$here/make-dtb.sh" "$dir/board.dtb" "$(printf '0x%x' $((region + 0x1000000)))"
bash "$here/make-dtb.sh" "$dir/badpool.dtb" "$(printf '0x%x' $((region + 0x400000)))"

arm-linux-gnueabihf-gcc -static -O2 -Wall -Wextra -Werror -o "$dir/mapcheck" "$here/mapcheck.c"
R=$(mktemp -d "$dir/initramfs.XXXX")
mkdir -p "$R"/{bin,lib,proc,sys,dev,tmp}
cp "$dir/busybox" "$dir/mapcheck" "$R/bin/"
cp "$here/init" "$R/init"; chmod +x "$R/init" "$R/bin/busybox"
cp "$kmod/stubs/mechdrive_outside_stubs.ko" "$kmod/mechdrive/mechdrive.ko" "$R/lib/"
(cd "$R" && find . | cpio -o -H newc --quiet | gzip -1) >"$dir/initrd.gz"
rm -rf "$R"
echo "kernel-load: $(basename "$kernel"), modules and initramfs ready in $((SECONDS - t0)) s"

# boot <tag> <dtb> <kernel arguments>: serial output to serial-<tag>.log
boot() {
  local tag=$1 dtb=$2 args=$3 log=$dir/serial-$1.log start=$SECONDS status=0
  rm -f "$log"
  unshare --net --ipc --pid --fork --mount-proc -- \
    timeout --kill-after=10 "$limit" qemu-system-arm $qopts -nodefaults -display none -nic none \
      -monitor none -serial "file:$log" -no-reboot -kernel "$kernel" -initrd "$dir/initrd.gz" \
      -dtb "$dtb" -append "console=ttyAMA0 panic=-1 $debug $args" </dev/null || status=$?
  echo "kernel-load: boot $tag took $((SECONDS - start)) s (qemu exit status $status)"
  [ $status -ne 124 ] || echo "kernel-load: boot $tag hit the time limit of $limit s" >&2
}

rounds=$(tr , '\n' <<<"$holds" | grep -c .)
verdict=0
boot rounds "$dir/board.dtb" "KL_MODE=rounds KL_HOLDS=$holds KL_UNBIND=1 KL_REGION=$region KL_FILL_MB=500"
bash "$here/verdict.sh" "$dir/serial-rounds.log" rounds "$sig" "$rounds" 1 || verdict=1
boot badpool "$dir/badpool.dtb" "KL_MODE=badpool"
bash "$here/verdict.sh" "$dir/serial-badpool.log" badpool "$sig" || verdict=1
[ $verdict = 0 ] || fail "FAILED (serial logs: $dir/serial-*.log); took $((SECONDS - t0)) s"
echo "kernel-load: passed in $((SECONDS - t0)) s"
