# SPDX-License-Identifier: MIT
# The offline checkers, run by hand (niced; minutes): the text round trip over every word, and
# the references of the every-input engine against mpmath. Included from tools/CMakeLists.txt.
set(check_dir ${CMAKE_CURRENT_LIST_DIR})
# The round trip qv_xtoa_fixed -> qv_atox over every word.
add_executable(roundtrip_check ${check_dir}/roundtrip_check.cpp)
target_include_directories(roundtrip_check PRIVATE ${QUORVEL_COMMON_INCLUDES})
target_link_libraries(roundtrip_check PRIVATE quorvel Threads::Threads)

if(NOT QUORVEL_BUILD_TESTS)
  return()
endif()

# The references of the every-input engine on a sample, for check_reference.py (mpmath).
add_executable(qvcalc_refdump ${check_dir}/qvcalc_refdump.cpp ${check_dir}/../qvcalc/qvcalc_exhaustive.cpp)
target_include_directories(qvcalc_refdump PRIVATE ${check_dir}/../qvcalc ${QUORVEL_COMMON_INCLUDES})
target_link_libraries(qvcalc_refdump PRIVATE quorvel Threads::Threads)
