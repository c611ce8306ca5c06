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
  qt5-image-formats-plugins qpdf zbar-tools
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
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

# The ARM module check fetches the symbol table of Debian's armhf kernel.
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  echo "install-deps: adding the armhf architecture"
  $SUDO dpkg --add-architecture armhf
  $SUDO apt-get update -qq
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
