# SPDX-License-Identifier: MIT
# qvcalc: the calculator and accuracy explorer, linked against the shared library, and its tests.
# Split by what it does (qvcalc.h lists the parts); the functions come from catalogue.def.
# Included from tools/CMakeLists.txt, so that the program is build/tools/qvcalc.
set(qvcalc_dir ${CMAKE_CURRENT_LIST_DIR})
add_executable(qvcalc ${qvcalc_dir}/qvcalc_main.cpp ${qvcalc_dir}/qvcalc_functions.cpp ${qvcalc_dir}/qvcalc_sweep.cpp
  ${qvcalc_dir}/qvcalc_svg.cpp ${qvcalc_dir}/qvcalc_every.cpp ${qvcalc_dir}/qvcalc_exhaustive.cpp)
target_include_directories(qvcalc PRIVATE ${qvcalc_dir} ${QUORVEL_COMMON_INCLUDES})
target_link_libraries(qvcalc PRIVATE quorvel Threads::Threads)
# The installed program finds the library beside it (bin/../lib), wherever the prefix is moved.
set_target_properties(qvcalc PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS qvcalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT QUORVEL_BUILD_TESTS)
  return()
endif()

# The argument parser (qv_atox with qvcalc's grammar and messages): exactness at ties and range
# edges, malformed input.
find_package(GTest REQUIRED)
add_executable(qvcalc_parse_test ${qvcalc_dir}/qvcalc_parse_test.cpp)
target_link_libraries(qvcalc_parse_test PRIVATE quorvel GTest::gtest GTest::gtest_main)
target_include_directories(qvcalc_parse_test PRIVATE ${QUORVEL_COMMON_INCLUDES})
add_test(NAME qvcalc_parse COMMAND qvcalc_parse_test)

# Whole command lines: exit status, output format, one-line errors. Each case runs through
# run_case.cmake, under the cross-compiling emulator when there is one.
#   qvcalc_case(NAME RC ARGS arg... [STDOUT regex] [STDERR regex] [FILE path FILE_REGEX regex]
#               [STDOUT_FILE path] [EMPTY_LAST])
function(qvcalc_case name rc)
  cmake_parse_arguments(C "EMPTY_LAST" "STDOUT;STDERR;FILE;FILE_REGEX;STDOUT_FILE" "ARGS" ${ARGN})
  string(JOIN "|" args ${C_ARGS})
  string(JOIN "|" emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  set(defs "-DQVCALC=$<TARGET_FILE:qvcalc>" "-DEMULATOR=${emulator}" "-DARGS=${args}" "-DRC=${rc}"
    "-DEMPTY_LAST=${C_EMPTY_LAST}")
  foreach(key STDOUT STDERR FILE FILE_REGEX STDOUT_FILE)
    if(DEFINED C_${key})
      list(APPEND defs "-D${key}=${C_${key}}")
    endif()
  endforeach()
  add_test(NAME qvcalc.${name}
    COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_case.cmake)
endfunction()

set(out ${CMAKE_CURRENT_BINARY_DIR})

# ---- Calculator mode: exact lines
qvcalc_case(sin_line 0 ARGS sin 1 -f 16
  STDOUT "^sin\\(1\\) @16 = 55146 raw = 8\\.41460e-01 \\(exact 0\\.841470985, error -0\\.64 units\\)\n$")
qvcalc_case(raw_forms 0 ARGS cos raw:65536 raw:0x10000 -d 3
  STDOUT "^cos\\(raw:65536\\) @16 = 35409 raw = 5\\.403e-01 \\(exact 0\\.540302306, error -0\\.25 units\\)\ncos\\(raw:0x10000\\) @16 = 35409 raw = ")
qvcalc_case(library_name 0 ARGS qv_sinx -1 STDOUT "^sin\\(-1\\) @16 = -55146 raw = -8\\.41460e-01 ")
qvcalc_case(several_args 0 ARGS sqrt 2 0 -f 20
  STDOUT "^sqrt\\(2\\) @20 = 1482910 raw = [^\n]*\nsqrt\\(0\\) @20 = 0 raw = 0\\.00000 \\(exact 0, error 0\\.00 units\\)\n$")
qvcalc_case(domain_error 0 ARGS sqrt -1 STDOUT "^sqrt\\(-1\\) @16 = -1 raw = -1\\.00000e-05, errno EDOM\n$")
qvcalc_case(mul_mixed 0 ARGS mul 1.5 2.25 --yfrac 8
  STDOUT "^mul\\(1\\.5, 2\\.25\\) @16 y@8 = 221184 raw = 3\\.37500 \\(exact 3\\.375, error 0\\.00 units\\)\n$")
qvcalc_case(div_rounds 0 ARGS div 2 3 -d 8
  STDOUT "^div\\(2, 3\\) @16 = 43691 raw = 6\\.66670000e-01 \\(exact 0\\.666666666667, error 0\\.33 units\\)\n$")
qvcalc_case(div_by_zero 0 ARGS div 1 0 STDOUT "= 2147483647 raw = [^\n]* \\(division by zero")
qvcalc_case(inv_record 0 ARGS inv 10
  STDOUT "^inv\\(10\\) @16 = 6553 raw = 9\\.99900e-02 \\(exact 0\\.1, error -0\\.60 units\\)\ninv\\(10\\) @16 record: mant = 858993460, shift = 33 \\(multiplier 0\\.1\\)\n$")
qvcalc_case(inv_zero 0 ARGS inv 0 STDOUT "^inv\\(0\\) @16 = 0 raw = 0\\.00000, errno EDOM\n$")
qvcalc_case(rdiv 0 ARGS rdiv 10 3
  STDOUT "^rdiv\\(10, 3\\) @16 = 218453 raw = [^\n]*\nrdiv\\(10, 3\\) @16 record: mant = 715827883, shift = 31 ")
qvcalc_case(round_ties 0 ARGS round 2.5 -2.5
  STDOUT "^round\\(2\\.5\\) @16 = 3 \\(exact 2\\.5, error 0\\.50 units\\)\nround\\(-2\\.5\\) @16 = -2 \\(exact -2\\.5, error 0\\.50 units\\)\n$")
qvcalc_case(xtox_target 0 ARGS xtox 1.5 --yfrac 24 STDOUT "^xtox\\(1\\.5\\) @16->24 = 25165824 raw = 1\\.50000 ")
qvcalc_case(add_wraps 0 ARGS add 32767 1
  STDOUT "^add\\(32767, 1\\) @16 = -2147483648 raw = [^\n]*\\(exact 32768, outside the range: wrapped\\)\n$")
qvcalc_case(ftox_saturates 0 ARGS ftox 1e30 -inf nan
  STDOUT "^ftox\\(1e30 -> 1\\.00000002e\\+30\\) @16 = 2147483647 raw = [^\n]*saturated\\)\nftox\\(-inf\\) @16 = -2147483648 raw = [^\n]*saturated\\)\nftox\\(nan\\) @16 = 0 raw = [^\n]*\\(NaN gives 0\\)\n$")
qvcalc_case(xtof 0 ARGS xtof raw:1 STDOUT "^xtof\\(raw:1\\) @16 = 1\\.52587891e-05 \\(exact 1\\.52587890625e-05, error 0\\)\n$")
qvcalc_case(text 0 ARGS itoa -42 STDOUT "^itoa\\(-42\\) = \"-42\" \\(length 3\\)\n$")
# The widest plain text: the calculator's buffer must hold it (ASan caught an overflow here).
qvcalc_case(xtoa_fixed_widest 0 ARGS xtoa_fixed raw:-2147483648 -f 0 -d 5
  STDOUT "^xtoa_fixed\\(raw:-2147483648\\) @0 = \"-2147483648\\.00000\" \\(length 17")
qvcalc_case(xtoa 0 ARGS xtoa -1.5 -d 0 STDOUT "^xtoa\\(-1\\.5\\) @16 = \"-2\" \\(length 2, exact -1\\.5")
# Exact text in and out: atox reads a decimal argument as it is, xtoa_fixed writes plain text,
# and -d with "f" shows results in plain notation.
qvcalc_case(atox_line 0 ARGS atox 1234.5678 -d 5f
  STDOUT "^atox\\(1234\\.5678\\) @16 = 80908635 raw = 1234\\.56779 \\(exact 1234\\.5678, error -0\\.34 units\\)\n$")
qvcalc_case(atox_rest 0 ARGS atox 12x 1e400 -f 4
  STDOUT "^atox\\(12x\\) @4 = 192 raw = [^\n]*, unread \"x\"\natox\\(1e400\\) @4 = 2147483647 raw = [^\n]*, errno ERANGE\n$")
qvcalc_case(xtoa_fixed 0 ARGS xtoa_fixed raw:-1 0.125 -d 2
  STDOUT "^xtoa_fixed\\(raw:-1\\) @16 = \"-0\\.00\" \\(length 5, [^\n]*\nxtoa_fixed\\(0\\.125\\) @16 = \"0\\.13\" ")
qvcalc_case(plain_results 0 ARGS sin 1 -d 4f STDOUT "^sin\\(1\\) @16 = 55146 raw = 0\\.8415 \\(exact")
qvcalc_case(digits_form 2 ARGS sin 1 -d 4g STDERR "optionally followed by e or f, not '4g'")
qvcalc_case(help 0 ARGS --help STDOUT "qvcalc sweep FUNC.*raw:0xd76a.*  pow +X Y.*  sin +X +sine")
qvcalc_case(exp2_line 0 ARGS exp2 0.5 STDOUT "^exp2\\(0\\.5\\) @16 = 92681 raw = 1\\.41419 \\(exact 1\\.41421356, error -0\\.90 units\\)\n$")
qvcalc_case(log2_line 0 ARGS log2 3 0 STDOUT "^log2\\(3\\) @16 = 103872 raw = [^\n]*\nlog2\\(0\\) @16 = 0 raw = 0\\.00000, errno EDOM\n$")
# Integers at 0 fraction bits: the square root is within its bound, one unit low here.
qvcalc_case(sqrt_integer 0 ARGS sqrt 9 -f 0 STDOUT "^sqrt\\(9\\) @0 = 2 raw = 2\\.00000 \\(exact 3, error -1\\.00 units\\)\n$")
qvcalc_case(pow_line 0 ARGS pow 4 15 -f 0 STDOUT "^pow\\(4, 15\\) @0 = 1073741824 raw = 1\\.07374e\\+09 \\(exact 1\\.07374182e\\+09, error 0\\.00 units\\)\n$")
# A typed decimal between two words (or two floats) is shown with the value actually used.
qvcalc_case(inexact_shown 0 ARGS mul 1e-5 0.1 -f 16
  STDOUT "^mul\\(1e-5 -> 1\\.52587891e-05, 0\\.1 -> 0\\.100006104\\) @16 = 0 raw = ")
qvcalc_case(inexact_more_digits 0 ARGS sin 0.1 -f 31 STDOUT "^sin\\(0\\.1 -> 0\\.1000000001\\) @31 = ")
qvcalc_case(float_inexact_shown 0 ARGS ftox 0.1 STDOUT "^ftox\\(0\\.1 -> 0\\.100000001\\) @16 = 6554 ")
# Option forms: attached values, "=", and "--" ending the options.
qvcalc_case(option_forms 0 ARGS sin 1 -f8 --digits=2 --frac=10 -d3 -- -1
  STDOUT "^sin\\(1\\) @10 = 861 raw = 8\\.408e-01 [^\n]*\nsin\\(-1\\) @10 = -861 ")
qvcalc_case(function_help 0 ARGS sin --help
  STDOUT "^qvcalc sin X\\.\\.\\. \\[-f N\\] \\[-d N\\]\n  sine of X radians \\(qv_sinx\\)\n.*natural domain: \\[-pi, pi\\]")
qvcalc_case(function_help_options 0 ARGS mul -h STDOUT "^qvcalc mul A B\\.\\.\\. \\[-f N\\] \\[--yfrac N\\] \\[-d N\\]\n")
qvcalc_case(version 0 ARGS --version STDOUT "^qvcalc for quorvel ${PROJECT_VERSION}, core interface level 1\\.4\n$")
# A failed write to the standard output is an error, however little was written.
qvcalc_case(stdout_full 1 ARGS sin 1 STDOUT_FILE /dev/full STDERR "cannot write the standard output")

# ---- Bad input: exit status 2 and one line naming the problem
qvcalc_case(no_args 2 ARGS STDERR "no function given")
qvcalc_case(unknown_function 2 ARGS frobnicate 1 STDERR "unknown function 'frobnicate'")
qvcalc_case(malformed 2 ARGS sin 1.2.3 STDERR "malformed number '1\\.2\\.3'")
qvcalc_case(malformed_later 2 ARGS sin 1 2x STDERR "malformed number '2x'")
qvcalc_case(out_of_range 2 ARGS sin 40000 STDERR "'40000' is out of range for 16 fraction bits \\(-32768 to 32767\\.99998\\)")
qvcalc_case(tie_out_of_range 2 ARGS sin 0.99999999976716935634613037109375 -f 31 STDERR "out of range for 31 fraction bits")
qvcalc_case(frac_out_of_range 2 ARGS sin 1 -f 32 STDERR "-f must be a whole number from 0 to 31, not '32'")
qvcalc_case(frac_negative 2 ARGS sin 1 --frac -1 STDERR "--frac must be a whole number from 0 to 31")
qvcalc_case(frac_missing 2 ARGS sin 1 -f STDERR "option -f needs a value")
qvcalc_case(raw_too_wide 2 ARGS sin raw:0x123456789 STDERR "more than 32 bits")
qvcalc_case(raw_too_large 2 ARGS sin raw:2147483648 STDERR "out of range")
qvcalc_case(integer_needed 2 ARGS itox 1.5 STDERR "'1\\.5' is not a whole number")
qvcalc_case(pairs 2 ARGS mul 1 2 3 STDERR "mul takes its arguments in pairs")
qvcalc_case(missing_arg 2 ARGS sin STDERR "sin needs an argument")
qvcalc_case(unknown_option 2 ARGS sin 1 --bogus STDERR "unknown option '--bogus'")
qvcalc_case(option_elsewhere 2 ARGS sin 1 --svg x.svg STDERR "option --svg does not apply here")
qvcalc_case(yfrac_not_for_sin 2 ARGS sin 1 --yfrac 8 STDERR "option --yfrac does not apply to sin")
qvcalc_case(digits_not_for_itoa 2 ARGS itoa 5 -d3 STDERR "option -d does not apply to itoa")
qvcalc_case(frac_not_for_itoa 2 ARGS itoa 5 --frac=3 STDERR "option --frac does not apply to itoa")
qvcalc_case(digits_not_for_xtof 2 ARGS xtof 1 -d 3 STDERR "option -d does not apply to xtof")
qvcalc_case(log_takes_no_value 2 ARGS sweep sin --log=1 STDERR "option --log takes no value")
qvcalc_case(float_malformed 2 ARGS ftox 1.5z STDERR "malformed number '1\\.5z'")
qvcalc_case(double_overflow 2 ARGS dtox 1e999 STDERR "out of range for a double")

# ---- Report mode: a column per count, 0 (integer use) first
qvcalc_case(report_columns 0 ARGS report
  STDOUT "\n\\| function \\| frac 0 \\| frac 8 \\| frac 16 \\| frac 24 \\| frac 30 \\| frac 31 \\|\n.*\n\\| sqrt \\| 1\\.[0-9][0-9] \\| .*\n\\| sqrt \\| 0 \\| \\[1, 2\\^31\\) log \\| [0-9]+ \\|")

# ---- Sweep mode
qvcalc_case(sweep_sin 0 ARGS sweep sin --points 101 --svg ${out}/sweep-sin.svg
  STDOUT "^sweep sin @16: 101 points from -3\\.14159 to 3\\.14159 \\(linear spacing\\)\nmax \\|error\\| 0\\.[0-9][0-9] units at x = [-0-9.e]+ \\(raw -?[0-9]+\\): result -?[0-9]+, exact -?[0-9.]+\nmean error -?0\\.[0-9]+ units, mean \\|error\\| 0\\.[0-9]+ units, error range -[0-9.]+ to [0-9.]+\njudged 99, wrapped 0, underflowed 2, domain errors 0\n$"
  FILE ${out}/sweep-sin.svg FILE_REGEX "^<svg [^\n]*\n.*sin @16: error against long double.*error \\(units of the last place\\).*</svg>\n$")
# The error range spans the judged errors only (every error here lies in -0.83 .. -0.50).
qvcalc_case(sweep_error_range 0 ARGS sweep sin --from 1 --to 2 --points 5
  STDOUT "error range -0\\.83 to -0\\.50\njudged 5,")
qvcalc_case(sweep_counts_apart 0 ARGS sweep sqrt --from -2 --to 2 --points 5
  STDOUT "5 points from -2 to 2 \\(linear spacing\\)\n.*judged 3, wrapped 0, underflowed 0, domain errors 2\n$")
qvcalc_case(sweep_wraps 0 ARGS sweep isqrt -f 31 --from raw:1 --to raw:4 --points 4
  STDOUT "no point had a representable result\njudged 0, wrapped 4, underflowed 0, domain errors 0\n$")
qvcalc_case(sweep_log_spacing 0 ARGS sweep sqrt --from 1 --to 16 --points 5 --log
  STDOUT "5 points from 1 to 16 \\(logarithmic spacing\\)")
qvcalc_case(sweep_not_unary 2 ARGS sweep mul STDERR "sweep does not take mul")
qvcalc_case(sweep_reversed 2 ARGS sweep sin --from 2 --to 1 STDERR "--from must not exceed --to")
qvcalc_case(sweep_range 2 ARGS sweep sin -f 30 --to 3 STDERR "'3' is out of range for 30 fraction bits")
qvcalc_case(sweep_points 2 ARGS sweep sin --points 0 STDERR "--points must be a whole number from 1 to 1000000")
qvcalc_case(sweep_y_only_pow 2 ARGS sweep sin --y 2 STDERR "--y applies to pow only")
qvcalc_case(sweep_yfrac_only_pow 2 ARGS sweep sin --yfrac 8 STDERR "option --yfrac does not apply to a sweep of sin")
qvcalc_case(sweep_svg_empty 2 ARGS sweep sin --svg EMPTY_LAST STDERR "option --svg needs a file name")
qvcalc_case(sweep_svg_empty_attached 2 ARGS sweep sin --svg= STDERR "option --svg needs a file name")
qvcalc_case(report_svg_dir_empty 2 ARGS report --svg-dir= STDERR "option --svg-dir needs a directory name")
qvcalc_case(sweep_unwritable 1 ARGS sweep sin --points 3 --svg ${out}/no-such-dir/x.svg STDERR "cannot write")

# ---- Every input: the command lines that fail at once (a full run takes seconds to minutes)
qvcalc_case(all_not_unary 2 ARGS sweep mul --all STDERR "every input is measured for the one-argument functions inv, sqrt")
qvcalc_case(all_no_range 2 ARGS sweep sin --all --points 4 STDERR "--all measures every input: it takes no --from")
qvcalc_case(exhaustive_fracs 2 ARGS report --exhaustive --fracs 0,40 STDERR "--fracs takes counts 0 to 31 such as 0,8,16 or 0-31, not '0,40'")
qvcalc_case(exhaustive_reversed 2 ARGS report --exhaustive --fracs 9-8 STDERR "--fracs takes counts")
qvcalc_case(exhaustive_function 2 ARGS report --exhaustive --functions sin,pow STDERR "not 'pow'")
qvcalc_case(exhaustive_bounds 2 ARGS report --exhaustive --bounds ${out}/no-such-file STDERR "cannot read")
# Seeded pairs of atan2 (every count in turn) and hypot, within their bounds.
qvcalc_case(pairs_atan2 0 ARGS sweep atan2 --pairs 20000 --threads 2
  STDOUT "^sweep atan2: 20000 seeded pairs [^\n]*\njudged 20000, over the bound 0\n  error [01]\\.[0-9]+ units at atan2\\(")
qvcalc_case(pairs_hypot 0 ARGS sweep hypot --pairs 20000 STDOUT "\njudged 20000, over the bound 0\n$")
qvcalc_case(pairs_not_angle 2 ARGS sweep sin --pairs 10 STDERR "--pairs measures seeded pairs of atan2 and hypot, not 'sin'")
qvcalc_case(pairs_alone 2 ARGS sweep atan2 --pairs 10 -f 8 STDERR "--pairs takes only --threads")
qvcalc_case(all_only_sweep 2 ARGS report --all STDERR "option --all does not apply here")
