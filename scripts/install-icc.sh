#!/usr/bin/env bash
# Installs our ICC profiles under a root's "/home/root/icc/default/".
# Usage: scripts/install-icc.sh ROOT [BUILD_DIR]
# The build's icc_profiles target puts them in BUILD_DIR/icc/default (default
# build/): our input profiles and the output profiles made from measurement
# (tools/iccgen/measured) under every name the print server looks for; it is
# built first when missing.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 ROOT [BUILD_DIR]" >&2; exit 2; }
root=$1
build=${2:-build}
cd "$(dirname "$0")/.."
if [ ! -f "$build/icc/default/tavolin.icm" ]; then
  cmake --build "$build" --target icc_profiles >/dev/null
fi
mkdir -p "$root/home/root/icc/default"
cp "$build"/icc/default/* "$root/home/root/icc/default/"
