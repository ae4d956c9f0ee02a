# Toolchain file for 32-bit MIPS big-endian Linux (Debian's mips-linux-gnu cross compiler).
# SPDX-License-Identifier: MIT
#
# Debian mips: MIPS32r2, o32 ABI, big-endian; the library's code uses no floating point outside
# the four float conversions, which the machine-code check enforces. Test programs run under
# user-mode emulation with the cross sysroot. Debian has no mips GoogleTest package; the test
# build compiles GoogleTest from /usr/src/googletest (package googletest) with this compiler.
#   cmake -S . -B build-mips -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mips.cmake -DQUORVEL_BUILD_TESTS=ON
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mips-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mips-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE mips-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mips -L /usr/mips-linux-gnu)
