#!/usr/bin/env bash
# Runs a command of the armhf build (the board's 32-bit ARM programs) under
# qemu-user, shut off from the machine: in user, mount, PID and network
# namespaces of its own. The ARM interpreter is registered only in the
# namespace's private binfmt_misc, so ARM programs run there, and their ARM
# children too, and nowhere else; a signal sent to every process (kill -1)
# reaches only the namespace; the loopback is the namespace's own.
#
#   armhf-sandbox.sh program [args...]   the build's CMAKE_CROSSCOMPILING_EMULATOR
#   armhf-sandbox.sh --check             only the checks below
#
# qemu-user older than 8 lets Qt's QProcess believe it has a pidfd, so that
# processId() is -1 and QProcess::kill() becomes kill(-1, SIGKILL): it is
# refused, and so is a kernel without private binfmt_misc instances.
#   TAVOLIN_QEMU_ARM   the qemu-arm binary (default: qemu-arm on PATH)
set -euo pipefail

qemu=${TAVOLIN_QEMU_ARM:-$(command -v qemu-arm || true)}
fail() {
  echo "armhf-sandbox: $*" >&2
  exit 125
}

if [ "${1:-}" = --inside ]; then
  shift
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc \
    || fail "no binfmt_misc instance of our own (needs Linux 6.7 or later)"
  # Only the instance of a user namespace of our own is private; an entry
  # already there would be the machine's.
  [ ! -e /proc/sys/fs/binfmt_misc/qemu-arm ] || fail "binfmt_misc is shared with the machine"
  # 32-bit little-endian ARM executables and shared objects; F opens qemu now,
  # so the programs need not see it.
  magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
  mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  printf ':qemu-arm:M::%s:%s:%s:F' "$magic" "$mask" "$qemu" >/proc/sys/fs/binfmt_misc/register
  ip link set lo up
  # The program is not the namespace's init, which would ignore the signals
  # it has no handler for.
  status=0
  "$@" || status=$?
  exit $status
fi

[ -n "$qemu" ] && [ -x "$qemu" ] || fail "no qemu-arm (scripts/install-deps.sh installs it)"
version=$("$qemu" --version 2>/dev/null | sed -n 's/.*version \([0-9][0-9]*\)\..*/\1/p;q' || true)
[ -n "$version" ] && [ "$version" -ge 8 ] \
  || fail "$qemu is version ${version:-unknown}; ARM programs run only under qemu-user 8 or later"
[ "$(uname -r | awk -F. '{ print ($1 > 6 || ($1 == 6 && $2 >= 7)) }')" = 1 ] \
  || fail "Linux $(uname -r) has no binfmt_misc instance per namespace (6.7 or later)"
[ $# -gt 0 ] || fail "usage: armhf-sandbox.sh program [args...] | --check"
[ "$1" = --check ] && exit 0

export TAVOLIN_QEMU_ARM=$qemu
exec unshare --user --map-root-user --mount --pid --fork --kill-child --mount-proc --net \
  -- bash "$0" --inside "$@"
