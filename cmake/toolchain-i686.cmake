# SPDX-License-Identifier: MIT
# 32-bit x86 with SSE2 float arithmetic (no x87 excess precision), built by Debian's
# i686-linux-gnu cross compiler. The host kernel runs the programs natively (libc6:i386), so
# CMake treats this as a native build: no CMAKE_SYSTEM_NAME, hence no emulator.
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
# Multiarch directory of target libraries such as libgtest-dev:i386 (/usr/lib/i386-linux-gnu).
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
