#!/usr/bin/env bash
# Compiles driver/ as a real kernel module, never loaded, next to a stub module
# that exports the outside modules' symbols, with W=1; any warning fails.
#
# Two builds, each in its own folder under the build directory:
#   amd64  against Debian's linux-headers-amd64 of this machine;
#   armhf  for the printer's 32-bit ARM board: Debian's cross compiler and
#          linux-source-6.1 configured as multi_v7_defconfig plus CMA, DMA_CMA
#          and ARCH_ZYNQ. modpost checks every import against the symbol table
#          of Debian's armmp kernel of the same version (Module.symvers from its
#          armhf linux-headers package) plus the stub module's symbols, so a
#          symbol that kernel does not export fails the build.
# The prepared ARM tree and the symbol table are kept, keyed by the source
# version and the configuration, so that a rerun takes seconds.
#   TAVOLIN_BUILD_DIR   build directory (default: build/ of the checkout)
#   KDIR                amd64 headers to build against instead of the newest
#   TAVOLIN_KMOD_ARCHES which builds to run (default: "amd64 armhf")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVOLIN_BUILD_DIR:-$root/build}
out=$build/kmod
arches=${TAVOLIN_KMOD_ARCHES:-amd64 armhf}
jobs=$(nproc)
mkdir -p "$out"

fail() {
  echo "check-kmod: $*" >&2
  exit 1
}

# module_build <folder> <kernel tree> <extra symbol tables...> -- <make args...>
# Copies the stub module and the driver into fresh folders and builds both.
# Prints both logs; fails on a failed build or any warning.
module_build() {
  local dir=$1 kdir=$2
  shift 2
  local extra=()
  while [ "$1" != -- ]; do extra+=("$1"); shift; done
  shift
  rm -rf "$dir/stubs" "$dir/mechdrive" "$dir"/*.log
  mkdir -p "$dir/stubs" "$dir/mechdrive"
  cp "$root"/host/kstubs/Kbuild "$root"/host/kstubs/*.c "$root"/driver/outside.h "$dir/stubs/"
  cp "$root"/driver/Kbuild "$root"/driver/*.c "$root"/driver/*.h "$dir/mechdrive/"

  local status=0
  make -s -C "$kdir" M="$dir/stubs" W=1 "$@" modules >"$dir/stubs.log" 2>&1 || status=$?
  if [ $status -eq 0 ]; then
    make -s -C "$kdir" M="$dir/mechdrive" W=1 "$@" \
      KBUILD_EXTRA_SYMBOLS="${extra[*]} $dir/stubs/Module.symvers" \
      MECHDRIVE_BUILD_DATE="$(date -u +%Y-%m-%d)" modules >"$dir/mechdrive.log" 2>&1 || status=$?
  fi
  cat "$dir"/*.log
  [ $status -eq 0 ] || fail "$(basename "$dir") module build failed"
  if grep -qiE 'warning|error' "$dir"/*.log; then
    fail "the $(basename "$dir") module build printed warnings"
  fi
  [ -f "$dir/mechdrive/mechdrive.ko" ] || fail "$(basename "$dir"): no mechdrive.ko"
}

build_amd64() {
  local kdir=${KDIR:-$(ls -d /usr/src/linux-headers-*-amd64 2>/dev/null | sort -V | tail -n 1)}
  if [ -z "$kdir" ] || [ ! -d "$kdir" ]; then
    fail "no kernel headers under /usr/src (install linux-headers-amd64)"
  fi
  module_build "$out/amd64" "$kdir" --
  summary+=("amd64 against $(basename "$kdir")")
}

arm_make=(ARCH=arm CROSS_COMPILE=arm-linux-gnueabihf-)

# The kernel source configured for the board and prepared for outside modules.
prepare_arm_tree() {
  local dir=$1 version=$2 tree=$1/linux-source-6.1
  local tarball=/usr/src/linux-source-6.1.tar.xz
  local options=(CMA DMA_CMA ARCH_ZYNQ)
  # multi_v7_defconfig's pinctrl I2C demultiplexer selects OF_DYNAMIC, which
  # Debian's armmp kernel lacks: of_node_get/of_node_put are inline there and
  # would show here as imports that the armmp table does not list.
  local off=(I2C_DEMUX_PINCTRL OF_DYNAMIC)
  local key="linux-source-6.1 $version multi_v7_defconfig +${options[*]} -${off[*]}"

  if [ -f "$dir/tree.key" ] && [ "$(cat "$dir/tree.key")" = "$key" ] && [ -d "$tree" ]; then
    return
  fi
  [ -f "$tarball" ] || fail "no $tarball (install linux-source-6.1)"
  command -v arm-linux-gnueabihf-gcc >/dev/null || fail "no arm-linux-gnueabihf-gcc (install gcc-arm-linux-gnueabihf)"
  echo "check-kmod: preparing the ARM kernel tree ($version) in $tree"
  rm -rf "$tree" "$dir/tree.key"
  tar -xJf "$tarball" -C "$dir"
  make -s -C "$tree" "${arm_make[@]}" multi_v7_defconfig >"$dir/prepare.log" 2>&1 ||
    { cat "$dir/prepare.log"; fail "multi_v7_defconfig failed"; }
  local o
  for o in "${options[@]}"; do "$tree/scripts/config" --file "$tree/.config" --enable "$o"; done
  for o in "${off[@]}"; do "$tree/scripts/config" --file "$tree/.config" --disable "$o"; done
  make -s -C "$tree" "${arm_make[@]}" olddefconfig >>"$dir/prepare.log" 2>&1 ||
    { cat "$dir/prepare.log"; fail "olddefconfig failed"; }
  for o in "${options[@]}"; do
    grep -qx "CONFIG_$o=y" "$tree/.config" || fail "CONFIG_$o is not set in the ARM configuration"
  done
  for o in "${off[@]}"; do
    ! grep -q "^CONFIG_$o=" "$tree/.config" || fail "CONFIG_$o is still set in the ARM configuration"
  done
  make -s -C "$tree" "${arm_make[@]}" -j"$jobs" modules_prepare >>"$dir/prepare.log" 2>&1 ||
    { cat "$dir/prepare.log"; fail "modules_prepare failed"; }
  echo "$key" >"$dir/tree.key"
}

# Module.symvers of Debian's armmp kernel built from the same source version.
fetch_armmp_symvers() {
  local dir=$1 version=$2 pkg
  if [ -f "$dir/armmp.key" ] && [ "$(cat "$dir/armmp.key")" = "$version" ] &&
     [ -f "$dir/armmp.symvers" ]; then
    return
  fi
  dpkg --print-foreign-architectures | grep -qx armhf ||
    fail "armhf is not a dpkg architecture (run scripts/install-deps.sh)"
  pkg=$(apt-cache show "linux-headers-armmp:armhf=$version" 2>/dev/null |
        sed -n 's/^Depends: \(linux-headers-[^ ]*-armmp\) .*/\1/p' | head -n 1)
  [ -n "$pkg" ] || fail "no linux-headers-armmp:armhf of version $version in the package lists"
  rm -rf "$dir/deb" "$dir/armmp.key" "$dir/armmp.symvers"
  mkdir -p "$dir/deb/x"
  (cd "$dir/deb" && apt-get download -q "$pkg:armhf=$version") >"$dir/deb/download.log" 2>&1 ||
    { cat "$dir/deb/download.log"; fail "apt-get download $pkg:armhf=$version failed"; }
  dpkg-deb -x "$dir"/deb/*.deb "$dir/deb/x"
  [ -f "$dir/deb/x/usr/src/$pkg/Module.symvers" ] || fail "$pkg has no Module.symvers"
  cp "$dir/deb/x/usr/src/$pkg/Module.symvers" "$dir/armmp.symvers"
  rm -rf "$dir/deb"
  echo "$pkg" >"$dir/armmp.name"
  echo "$version" >"$dir/armmp.key"
}

build_armhf() {
  local dir=$out/armhf version
  mkdir -p "$dir"
  version=$(dpkg-query -W -f='${Version}' linux-source-6.1 2>/dev/null) ||
    fail "linux-source-6.1 is not installed (run scripts/install-deps.sh)"
  prepare_arm_tree "$dir" "$version"
  fetch_armmp_symvers "$dir" "$version"
  # The armmp kernel's table stands as the tree's own, so modpost resolves
  # against it alone and reports what it lacks as undefined.
  cp "$dir/armmp.symvers" "$dir/linux-source-6.1/Module.symvers"
  module_build "$dir" "$dir/linux-source-6.1" -- "${arm_make[@]}"
  summary+=("armhf against linux-source-6.1 $version, imports checked with $(cat "$dir/armmp.name")")
}

summary=()
for arch in $arches; do
  case $arch in
    amd64) build_amd64 ;;
    armhf) build_armhf ;;
    *) fail "unknown build $arch" ;;
  esac
done
joined=$(printf '; %s' "${summary[@]}")
echo "check-kmod: mechdrive.ko built with W=1, no warnings: ${joined#; }"
