#!/usr/bin/env bash
# Compiles driver/ as a real kernel module, never loaded, next to a stub module
# that exports the outside modules' symbols, with W=1; any warning fails.
#
# Two builds, each in its own folder under the build directory:
#   amd64  against Debian's linux-headers-amd64 of this machine;
#   armhf  for the printer's 32-bit ARM board: against the headers of Debian's
#          armmp kernel of the same version as linux-source-6.1, with its
#          configuration (modversions on), Debian's cross compiler and the
#          machine's kbuild tools. modpost checks every import against that
#          kernel's symbol table plus the stub module's, and both modules must
#          carry the vermagic of the kernel's own modules and symbol CRCs, so
#          that a module passed here loads into that kernel
#          (scripts/kernel-load.sh boots it and loads them).
# The unpacked kernel packages and the prepared ARM tree (only its modpost is
# used) are kept, keyed by the version and the configuration, so that a rerun
# skips the download and the preparation; the two module builds run each time
# (minutes on two cores).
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

# apt_name <package> <version>: the ABI package that a meta package of that
# version depends on (linux-image-armmp -> linux-image-6.1.0-NN-armmp)
apt_name() {
  apt-cache show "$1:armhf=$2" 2>/dev/null |
    sed -n 's/^Depends: \(linux-[a-z]*-[0-9][^ ]*-armmp\) .*/\1/p' | head -n 1
}

# Debian's armmp kernel of the same version as linux-source-6.1, unpacked:
# armmp/boot (vmlinuz, config), armmp/headers (its headers package, pointed at
# the machine's kbuild tools) and armmp/reference.ko (one of its own modules,
# whose vermagic a module must have to load).
fetch_armmp() {
  local dir=$1 version=$2 image headers common
  if [ -f "$dir/armmp.key" ] && [ "$(cat "$dir/armmp.key")" = "$version" ] &&
     [ -f "$dir/armmp/reference.ko" ]; then
    return
  fi
  dpkg --print-foreign-architectures | grep -qx armhf ||
    fail "armhf is not a dpkg architecture (run scripts/install-deps.sh)"
  image=$(apt_name linux-image-armmp "$version")
  headers=$(apt_name linux-headers-armmp "$version")
  [ -n "$image" ] && [ -n "$headers" ] ||
    fail "no linux-image-armmp/linux-headers-armmp:armhf of version $version in the package lists"
  # the headers package's Makefile includes the common headers, its scripts
  # are the machine's kbuild tools: both must be of the same version
  common=/usr/src/${headers%-armmp}-common
  [ -f "$common/Makefile" ] || fail "no $common (install ${headers%-armmp}-common)"
  [ "$(dpkg-query -W -f='${Version}' linux-kbuild-6.1 2>/dev/null)" = "$version" ] ||
    fail "linux-kbuild-6.1 is not of version $version (install it)"
  rm -rf "$dir/deb" "$dir/armmp" "$dir/armmp.key"
  mkdir -p "$dir/deb/x" "$dir/armmp"
  (cd "$dir/deb" && apt-get download -q "$image:armhf=$version" "$headers:armhf=$version") \
    >"$dir/deb/download.log" 2>&1 ||
    { cat "$dir/deb/download.log"; fail "apt-get download $image $headers ($version) failed"; }
  local deb
  for deb in "$dir"/deb/*.deb; do dpkg-deb -x "$deb" "$dir/deb/x"; done
  local ref
  ref=$(find "$dir/deb/x/lib/modules" -name '*.ko' -print -quit)
  [ -n "$ref" ] || fail "$image has no modules"
  [ -f "$dir/deb/x/usr/src/$headers/Module.symvers" ] || fail "$headers has no Module.symvers"
  mv "$dir/deb/x/boot" "$dir/armmp/boot"
  cp "$ref" "$dir/armmp/reference.ko"
  mv "$dir/deb/x/usr/src/$headers" "$dir/armmp/headers"
  ln -sfn /usr/lib/linux-kbuild-6.1/scripts "$dir/armmp/headers/scripts"
  ln -sfn /usr/lib/linux-kbuild-6.1/tools "$dir/armmp/headers/tools"
  rm -rf "$dir/deb"
  echo "$image" >"$dir/armmp/name"
  echo "$version" >"$dir/armmp.key"
}

# linux-source-6.1 configured as the armmp kernel and prepared, only for its
# modpost: the kbuild package's modpost is the machine's, with the machine's
# device-table layout, and stops on the driver's OF match table ("sizeof(struct
# of_device_id)=200 is not a modulo of the size of section ...").
prepare_arm_tree() {
  local dir=$1 version=$2 tree=$1/linux-source-6.1
  local tarball=/usr/src/linux-source-6.1.tar.xz config=$dir/armmp/headers/.config
  local key
  key="linux-source-6.1 $version armmp $(md5sum <"$config" | cut -d' ' -f1)"
  if [ -f "$dir/tree.key" ] && [ "$(cat "$dir/tree.key")" = "$key" ] &&
     [ -x "$tree/scripts/mod/modpost" ]; then
    return
  fi
  [ -f "$tarball" ] || fail "no $tarball (install linux-source-6.1)"
  command -v arm-linux-gnueabihf-gcc >/dev/null || fail "no arm-linux-gnueabihf-gcc (install gcc-arm-linux-gnueabihf)"
  echo "check-kmod: preparing the ARM kernel tree ($version, armmp configuration) in $tree"
  rm -rf "$tree" "$dir/tree.key"
  tar -xJf "$tarball" -C "$dir"
  cp "$config" "$tree/.config"
  # the configuration names Debian's signing key and certificates, which the
  # source does not hold; modpost does not need them
  "$tree/scripts/config" --file "$tree/.config" --set-str SYSTEM_TRUSTED_KEYS "" \
    --set-str SYSTEM_REVOCATION_KEYS "" --set-str MODULE_SIG_KEY "certs/signing_key.pem" \
    --disable MODULE_SIG_ALL
  make -s -C "$tree" "${arm_make[@]}" olddefconfig >"$dir/prepare.log" 2>&1 ||
    { cat "$dir/prepare.log"; fail "olddefconfig failed"; }
  make -s -C "$tree" "${arm_make[@]}" -j"$jobs" modules_prepare >>"$dir/prepare.log" 2>&1 ||
    { cat "$dir/prepare.log"; fail "modules_prepare failed"; }
  [ -x "$tree/scripts/mod/modpost" ] || fail "the prepared ARM tree has no modpost"
  echo "$key" >"$dir/tree.key"
}

# The modules must carry the kernel's own vermagic and, as the kernel checks
# symbol versions (modversions), a CRC for every import.
check_loadable() {
  local dir=$1 want ko got
  want=$(modinfo -F vermagic "$dir/armmp/reference.ko")
  for ko in "$dir/stubs/mechdrive_outside_stubs.ko" "$dir/mechdrive/mechdrive.ko"; do
    [ -f "$ko" ] || fail "no $ko"
    got=$(modinfo -F vermagic "$ko")
    [ "$got" = "$want" ] || fail "$(basename "$ko") has vermagic '$got', the armmp kernel's modules '$want'"
    if [[ " $want " == *" modversions "* ]] &&
       [ -z "$(modprobe --dump-modversions "$ko" 2>/dev/null)" ]; then
      fail "$(basename "$ko") has no symbol versions, and the armmp kernel checks them"
    fi
  done
  echo "check-kmod: armhf vermagic '$want'"
}

build_armhf() {
  local dir=$out/armhf version
  mkdir -p "$dir"
  version=$(dpkg-query -W -f='${Version}' linux-source-6.1 2>/dev/null) ||
    fail "linux-source-6.1 is not installed (run scripts/install-deps.sh)"
  fetch_armmp "$dir" "$version"
  prepare_arm_tree "$dir" "$version"
  # the headers package's Module.symvers is the armmp kernel's own table:
  # modpost reports every import that kernel does not export as undefined
  module_build "$dir" "$dir/armmp/headers" -- "${arm_make[@]}" \
    MODPOST="$dir/linux-source-6.1/scripts/mod/modpost"
  check_loadable "$dir"
  summary+=("armhf against $(cat "$dir/armmp/name") $version")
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
