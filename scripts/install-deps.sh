#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Idempotent: when everything is already installed it prints nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  qtbase5-dev qtbase5-dev-tools libqt5opengl5-dev
  liblcms2-dev libpoppler-cpp-dev libpoppler-qt5-dev libqwt-qt5-dev
  libqrcodegencpp-dev libv4l-dev libiw-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  linux-headers-amd64 bc kmod
  gcc-arm-linux-gnueabihf linux-source-6.1 flex bison xz-utils
  # the ARM module build uses the machine's kbuild tools with the armmp
  # kernel's headers; the boot test makes a device tree and an initramfs
  linux-kbuild-6.1 device-tree-compiler cpio
  qt5-image-formats-plugins qpdf zbar-tools
  # pictures' own colour: a CMYK JPEG's samples and a PNG's profile chunk
  libjpeg-dev zlib1g-dev
  xvfb xauth fonts-noto-cjk xdotool iproute2
  clang libclang-rt-14-dev
  qttools5-dev-tools
  # appUkt's translations: Qt5LinguistTools for CMake (lrelease)
  qttools5-dev
  # the WebSocket print client's tests run a QWebSocketServer peer
  libqt5websockets5-dev
  # Qwt's pkg-config file (Qt5Qwt6) requires Qt5Svg's
  libqt5svg5-dev
  # ArgyllCMS: colprof makes our output profiles from the measured chart
  # (scripts/make-profiles.sh; a test checks that it gives the same bytes)
  argyll
  # the armhf build: the cross compiler and the board's libraries (Qwt's
  # armhf package is unpacked apart, below)
  g++-arm-linux-gnueabihf
  qtbase5-dev:armhf libqt5opengl5-dev:armhf libqt5svg5-dev:armhf libqt5websockets5-dev:armhf
  liblcms2-dev:armhf libpoppler-cpp-dev:armhf libpoppler-qt5-dev:armhf
  libjpeg-dev:armhf zlib1g-dev:armhf
  libqrcodegencpp-dev:armhf libv4l-dev:armhf libiw-dev:armhf
  libgtest-dev:armhf libgmock-dev:armhf libbenchmark-dev:armhf
)
# qemu-user runs the armhf build's tests; bookworm's 7.2 must not (see
# scripts/armhf-sandbox.sh), so it comes from bookworm-backports. Without its
# binfmt package: ARM programs run only where the sandbox registers qemu.
# qemu-system-arm boots Debian's armmp kernel with the module
# (scripts/kernel-load.sh), from the same backports.
backports=bookworm-backports
backports_list=/etc/apt/sources.list.d/$backports.sources
qemu_packages=(qemu-user qemu-system-arm)
qwt_armhf=/opt/tavolin-armhf

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# The ARM module check fetches the symbol table of Debian's armhf kernel.
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  echo "install-deps: adding the armhf architecture"
  $SUDO dpkg --add-architecture armhf
  $SUDO apt-get update -qq
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
# (dpkg-query fails where a package is not installed at all: no version then)
qemu_missing=()
for p in "${qemu_packages[@]}"; do
  qemu_major=$({ dpkg-query -W -f='${Version}' "$p" 2>/dev/null || true; } | sed -n 's/^[0-9]*:\{0,1\}\([0-9]*\)\..*/\1/p')
  { installed "$p" && [ "${qemu_major:-0}" -ge 8 ]; } || qemu_missing+=("$p")
done
need_qemu=0
[ ${#qemu_missing[@]} -eq 0 ] || need_qemu=1
[ -f "$qwt_armhf/usr/lib/arm-linux-gnueabihf/pkgconfig/Qt5Qwt6.pc" ] && need_qwt=0 || need_qwt=1
[ ${#missing[@]} -eq 0 ] && [ $need_qemu = 0 ] && [ $need_qwt = 0 ] && exit 0

if [ $need_qemu = 1 ] && [ ! -f "$backports_list" ]; then
  echo "install-deps: adding $backports"
  printf '%s\n' 'Types: deb' 'URIs: http://deb.debian.org/debian' "Suites: $backports" \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' \
    | $SUDO tee "$backports_list" >/dev/null
fi
$SUDO apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if [ $need_qemu = 1 ]; then
  echo "install-deps: installing ${qemu_missing[*]} from $backports"
  $SUDO apt-get install -y -qq --no-install-recommends -t "$backports" "${qemu_missing[@]}" >/dev/null
fi
if [ $need_qwt = 1 ]; then
  # Qwt's armhf library lies in /usr/lib as the machine's does, so the two
  # packages cannot both be installed; the armhf one is unpacked under its
  # own prefix, and its pkg-config file pointed there.
  echo "install-deps: unpacking Qwt for armhf under $qwt_armhf"
  debs=$(mktemp -d)
  (cd "$debs" && apt-get download -qq libqwt-qt5-6:armhf libqwt-qt5-dev:armhf 2>/dev/null)
  $SUDO mkdir -p "$qwt_armhf"
  for deb in "$debs"/*.deb; do $SUDO dpkg-deb -x "$deb" "$qwt_armhf"; done
  rm -rf "$debs"
  $SUDO sed -i -e "s|^prefix=.*|prefix=$qwt_armhf/usr|" -e 's|^Libs: |Libs: -L${libdir} |' \
    "$qwt_armhf/usr/lib/arm-linux-gnueabihf/pkgconfig/Qt5Qwt6.pc"
fi
