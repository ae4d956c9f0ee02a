# SPDX-License-Identifier: MIT
# The offline checkers, run by hand (niced; minutes): the text round trip over every word, and
# the references of the every-input engine against mpmath. Included from tools/CMakeLists.txt.
set(check_dir ${CMAKE_CURRENT_LIST_DIR})
# The round trip qv_xtoa_fixed -> qv_atox over every word.
add_executable(roundtrip_check ${check_dir}/roundtrip_check.cpp)
target_include_directories(roundtrip_check PRIVATE ${QUORVEL_COMMON_INCLUDES})
target_link_libraries(roundtrip_check PRIVATE quorvel Threads::Threads)
# qv_xtoa_short: the shortest text that reads back, nearest of its length, over every word.
add_executable(xtoa_short_check ${check_dir}/xtoa_short_check.cpp)
target_include_directories(xtoa_short_check PRIVATE ${QUORVEL_COMMON_INCLUDES})
target_link_libraries(xtoa_short_check PRIVATE quorvel Threads::Threads)

if(NOT QUORVEL_BUILD_TESTS)
  return()
endif()

# The same checks on every 65521st word at every count (2 million texts): the test command's
# sample of the every-word run.
add_test(NAME xtoa_short_sample COMMAND xtoa_short_check 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16
  17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 --stride 65521 -j 2)

# The references of the every-input engine on a sample, for check_reference.py (mpmath).
add_executable(qvcalc_refdump ${check_dir}/qvcalc_refdump.cpp)
target_include_directories(qvcalc_refdump PRIVATE ${check_dir}/../qvcalc ${QUORVEL_COMMON_INCLUDES})
target_link_libraries(qvcalc_refdump PRIVATE qvcalc_engine quorvel Threads::Threads)
