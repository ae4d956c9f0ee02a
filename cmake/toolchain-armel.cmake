# SPDX-License-Identifier: MIT
# Debian armel: 32-bit ARM, EABI, soft-float (the compiler's default -march=armv5te
# -mfloat-abi=soft). Test programs run under user-mode emulation with the cross sysroot.
#   cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armel.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
# Multiarch directory of target libraries such as libgtest-dev:armel (/usr/lib/arm-linux-gnueabi).
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabi)
