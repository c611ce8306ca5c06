#!/usr/bin/env bash
# Installs our alignment pattern pictures under a root's "/home/root/"
# (AlignTestFirst.bmp, AlignTestSecond.bmp and their "Label" pair).
# Usage: scripts/install-align-patterns.sh ROOT [BUILD_DIR]
# The pictures are drawn by the tavo_alignpattern tool of BUILD_DIR (default
# build/), which is built first when it is missing.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 ROOT [BUILD_DIR]" >&2; exit 2; }
root=$1
build=${2:-build}
cd "$(dirname "$0")/.."
gen="$build/tools/alignpattern/tavo_alignpattern"
if [ ! -x "$gen" ]; then
  cmake --build "$build" --target tavo_alignpattern >/dev/null
fi
"$gen" "$root/home/root"
