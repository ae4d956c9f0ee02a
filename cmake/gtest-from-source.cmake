# GoogleTest for targets without a GoogleTest package: built from the googletest source package.
# SPDX-License-Identifier: MIT
#
# When find_package(GTest) finds nothing (Debian has no mips GoogleTest package, for instance) and
# the Debian googletest sources are at QUORVEL_GTEST_SOURCE, they are configured, built and
# installed under the build tree at configure time with this build's compilers and toolchain
# file, and GTest_DIR points there, so that the find_package(GTest REQUIRED) calls of the test
# directories find an ordinary GoogleTest package.
set(QUORVEL_GTEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest sources, built when no GoogleTest package is found")

find_package(GTest QUIET)
if(NOT GTest_FOUND AND EXISTS ${QUORVEL_GTEST_SOURCE}/CMakeLists.txt)
  set(_gt ${CMAKE_BINARY_DIR}/googletest)
  if(NOT EXISTS ${_gt}/install/lib/cmake/GTest/GTestConfig.cmake)
    message(STATUS "Building GoogleTest from ${QUORVEL_GTEST_SOURCE}")
    file(MAKE_DIRECTORY ${_gt})
    set(_args -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
      -DCMAKE_INSTALL_PREFIX=${_gt}/install -DCMAKE_INSTALL_LIBDIR=lib
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
      "-DCMAKE_C_FLAGS=${CMAKE_C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}")
    if(CMAKE_TOOLCHAIN_FILE)
      set(_tc ${CMAKE_TOOLCHAIN_FILE}) # a relative name is taken from the build or source tree
      if(NOT IS_ABSOLUTE ${_tc})
        if(EXISTS ${CMAKE_BINARY_DIR}/${_tc})
          set(_tc ${CMAKE_BINARY_DIR}/${_tc})
        else()
          set(_tc ${CMAKE_SOURCE_DIR}/${_tc})
        endif()
      endif()
      list(APPEND _args -DCMAKE_TOOLCHAIN_FILE=${_tc})
    endif()
    foreach(_step "-S;${QUORVEL_GTEST_SOURCE};-B;${_gt}/build;${_args}"
                  "--build;${_gt}/build;-j4" "--install;${_gt}/build")
      execute_process(COMMAND ${CMAKE_COMMAND} ${_step} RESULT_VARIABLE _rc
        OUTPUT_FILE ${_gt}/log.txt ERROR_FILE ${_gt}/log.txt)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "building GoogleTest failed (${_step}): see ${_gt}/log.txt")
      endif()
    endforeach()
  endif()
  set(GTest_DIR ${_gt}/install/lib/cmake/GTest CACHE PATH "GoogleTest package" FORCE)
endif()
