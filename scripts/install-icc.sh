#!/usr/bin/env bash
# Installs our ICC profiles under a root's "/home/root/icc/default/".
# Usage: scripts/install-icc.sh ROOT [BUILD_DIR]
# The profiles are written by the tavo_iccgen tool of BUILD_DIR (default
# build/), which is built first when it is missing.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 ROOT [BUILD_DIR]" >&2; exit 2; }
root=$1
build=${2:-build}
cd "$(dirname "$0")/.."
gen="$build/tools/iccgen/tavo_iccgen"
if [ ! -x "$gen" ]; then
  cmake --build "$build" --target tavo_iccgen >/dev/null
fi
"$gen" "$root/home/root/icc/default"
