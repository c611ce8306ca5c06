# The printer's board: a dual Cortex-A9 (ARMv7-A with VFPv3 and NEON), Debian
# armhf userland. Cross-builds the whole tree with Debian's cross compiler
# against the :armhf libraries scripts/install-deps.sh installs; moc, uic, rcc
# and lrelease are the machine's own. Programs the build or the tests run go
# through scripts/armhf-sandbox.sh (qemu-user in namespaces of their own).
#   cmake -S . -B build-armhf -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/armhf-toolchain.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# The board's own processor, not Debian's armhf baseline (VFPv3-D16, no NEON):
# the pipeline's vector code becomes NEON for its integer lanes. Its float
# lanes stay scalar VFP, since NEON flushes denormals and is not IEEE exact;
# the output is the same bytes as with the baseline and on x86-64.
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-a9 -mfpu=neon -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=cortex-a9 -mfpu=neon -mfloat-abi=hard")

set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/armhf-sandbox.sh)

# Libraries and headers of the armhf packages only; programs of the machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR}
    "/opt/tavolin-armhf/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
# Qwt's armhf package cannot sit beside the machine's (both own /usr/lib's
# libqwt-qt5.so): install-deps.sh unpacks it under /opt/tavolin-armhf.
# lrelease is a tool of the machine, found through the machine's Qt.
set(Qt5LinguistTools_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt5LinguistTools CACHE PATH "")
