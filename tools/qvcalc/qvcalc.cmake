# SPDX-License-Identifier: MIT
# qvcalc: the calculator and accuracy explorer, linked against the shared library, and its tests.
# Split by what it does (qvcalc.h lists the parts); the functions come from catalogue.def.
# Included from tools/CMakeLists.txt, so that the program is build/tools/qvcalc.
set(qvcalc_dir ${CMAKE_CURRENT_LIST_DIR})
# The parts that other programs share, compiled once for all of them: the every-input engine
# with its files (also in test_accuracy and qvcalc_refdump), and the formulas with the function
# table (also in qvcalc_formula_test). They use only the public header, so they build the same
# whether the program links the shared object or the archive.
add_library(qvcalc_engine OBJECT ${qvcalc_dir}/qvcalc_exhaustive.cpp ${qvcalc_dir}/files.cpp)
add_library(qvcalc_formulas OBJECT ${qvcalc_dir}/formula.cpp ${qvcalc_dir}/qvcalc_functions.cpp)
foreach(part qvcalc_engine qvcalc_formulas)
  target_include_directories(${part} PUBLIC ${qvcalc_dir} ${QUORVEL_COMMON_INCLUDES}
    PRIVATE ${QUORVEL_BUILD_INCLUDES})
endforeach()
target_link_libraries(qvcalc_engine PUBLIC Threads::Threads)
add_executable(qvcalc ${qvcalc_dir}/qvcalc_main.cpp ${qvcalc_dir}/qvcalc_sweep.cpp
  ${qvcalc_dir}/qvcalc_svg.cpp ${qvcalc_dir}/qvcalc_every.cpp
  ${qvcalc_dir}/heatmap.cpp ${qvcalc_dir}/qvcalc_formula_cli.cpp)
target_include_directories(qvcalc PRIVATE ${qvcalc_dir} ${QUORVEL_COMMON_INCLUDES})
target_link_libraries(qvcalc PRIVATE qvcalc_engine qvcalc_formulas quorvel Threads::Threads)
# The installed program finds the library beside it (bin/../lib), wherever the prefix is moved.
set_target_properties(qvcalc PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
if(QUORVEL_INSTALL)
  install(TARGETS qvcalc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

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

# Formulas: the parser's precedence and error positions, hand-computed results, wraps and domain
# errors at their step, the float side, the fast path against the stepwise evaluation.
add_executable(qvcalc_formula_test ${qvcalc_dir}/formula_test.cpp)
target_link_libraries(qvcalc_formula_test PRIVATE qvcalc_formulas quorvel GTest::gtest GTest::gtest_main)
target_include_directories(qvcalc_formula_test PRIVATE ${qvcalc_dir} ${QUORVEL_COMMON_INCLUDES})
add_test(NAME qvcalc_formula COMMAND qvcalc_formula_test)

# Whole command lines: exit status, output format, one-line errors. Each case runs through
# run_case.cmake, under the cross-compiling emulator when there is one.
#   qvcalc_case(NAME RC ARGS arg... [STDOUT regex] [STDERR regex] [FILE path FILE_REGEX regex]
#               [STDOUT_FILE path] [EMPTY_LAST] [STDIN file] [MIXED] [XMLLINT] [PREPARE text [FILE_KEPT]]
#               [FILE_LIMIT blocks] [PIPE_CLOSED] [REMOVE dir] [SAVED] [SAME_RUN_AS case])
# (run_case.cmake says what each does). A case that checks other things in the output of a
# command line another case runs already (a report takes seconds, minutes under an emulator)
# names that case with SAME_RUN_AS, which must be SAVED: it checks the saved run.
function(qvcalc_case name rc)
  cmake_parse_arguments(C "EMPTY_LAST;MIXED;XMLLINT;FILE_KEPT;PIPE_CLOSED;SAVED"
    "STDOUT;STDERR;FILE;FILE_REGEX;STDOUT_FILE;STDIN;PREPARE;FILE_LIMIT;REMOVE;SAME_RUN_AS" "ARGS"
    ${ARGN})
  string(JOIN "|" args ${C_ARGS})
  string(JOIN "|" emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
  set(defs "-DQVCALC=$<TARGET_FILE:qvcalc>" "-DEMULATOR=${emulator}" "-DARGS=${args}" "-DRC=${rc}"
    "-DEMPTY_LAST=${C_EMPTY_LAST}" "-DMIXED=${C_MIXED}" "-DXMLLINT=${C_XMLLINT}" "-DFILE_KEPT=${C_FILE_KEPT}"
    "-DPIPE_CLOSED=${C_PIPE_CLOSED}")
  # (Before the regexes: one ending in a backslash would join the next item of the list.)
  if(C_SAVED)
    list(APPEND defs "-DSAVE=${CMAKE_CURRENT_BINARY_DIR}/run-${name}")
  elseif(DEFINED C_SAME_RUN_AS)
    list(APPEND defs "-DRESULT_OF=${CMAKE_CURRENT_BINARY_DIR}/run-${C_SAME_RUN_AS}")
  endif()
  foreach(key STDOUT STDERR FILE FILE_REGEX STDOUT_FILE STDIN PREPARE FILE_LIMIT REMOVE)
    if(DEFINED C_${key})
      list(APPEND defs "-D${key}=${C_${key}}")
    endif()
  endforeach()
  add_test(NAME qvcalc.${name}
    COMMAND ${CMAKE_COMMAND} ${defs} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/run_case.cmake)
  if(C_SAVED)
    set_tests_properties(qvcalc.${name} PROPERTIES FIXTURES_SETUP qvcalc_run_${name})
  elseif(DEFINED C_SAME_RUN_AS)
    set_tests_properties(qvcalc.${name} PROPERTIES FIXTURES_REQUIRED qvcalc_run_${C_SAME_RUN_AS})
  endif()
endfunction()

set(out ${CMAKE_CURRENT_BINARY_DIR})

# ---- Calculator mode: exact lines (the result's text is the shortest that reads back unless -d
# asks for digits)
qvcalc_case(sin_line 0 ARGS sin 1 -f 16
  STDOUT "^sin\\(1\\) @16 = 55146 raw = 0\\.84146 \\(exact 0\\.841470985, error -0\\.64 units\\)\n$")
qvcalc_case(raw_forms 0 ARGS cos raw:65536 raw:0x10000 -d 3
  STDOUT "^cos\\(raw:65536\\) @16 = 35409 raw = 5\\.403e-01 \\(exact 0\\.540302306, error -0\\.25 units\\)\ncos\\(raw:0x10000\\) @16 = 35409 raw = ")
qvcalc_case(library_name 0 ARGS qv_sinx -1 STDOUT "^sin\\(-1\\) @16 = -55146 raw = -0\\.84146 ")
qvcalc_case(several_args 0 ARGS sqrt 2 0 -f 20
  STDOUT "^sqrt\\(2\\) @20 = 1482910 raw = [^\n]*\nsqrt\\(0\\) @20 = 0 raw = 0 \\(exact 0, error 0\\.00 units\\)\n$")
qvcalc_case(domain_error 0 ARGS sqrt -1 STDOUT "^sqrt\\(-1\\) @16 = -1 raw = -0\\.00002, errno EDOM\n$")
qvcalc_case(mul_mixed 0 ARGS mul 1.5 2.25 --yfrac 8
  STDOUT "^mul\\(1\\.5, 2\\.25\\) @16 y@8 = 221184 raw = 3\\.375 \\(exact 3\\.375, error 0\\.00 units\\)\n$")
qvcalc_case(div_rounds 0 ARGS div 2 3 -d 8
  STDOUT "^div\\(2, 3\\) @16 = 43691 raw = 6\\.66670000e-01 \\(exact 0\\.666666666667, error 0\\.33 units\\)\n$")
qvcalc_case(div_by_zero 0 ARGS div 1 0 STDOUT "= 2147483647 raw = [^\n]* \\(division by zero")
qvcalc_case(inv_record 0 ARGS inv 10
  STDOUT "^inv\\(10\\) @16 = 6553 raw = 0\\.09999 \\(exact 0\\.1, error -0\\.60 units\\)\ninv\\(10\\) @16 record: mant = 858993460, shift = 33 \\(multiplier 0\\.1\\)\n$")
qvcalc_case(inv_zero 0 ARGS inv 0 STDOUT "^inv\\(0\\) @16 = 0 raw = 0, errno EDOM\n$")
qvcalc_case(rdiv 0 ARGS rdiv 10 3
  STDOUT "^rdiv\\(10, 3\\) @16 = 218453 raw = [^\n]*\nrdiv\\(10, 3\\) @16 record: mant = 715827883, shift = 31 ")
qvcalc_case(round_ties 0 ARGS round 2.5 -2.5
  STDOUT "^round\\(2\\.5\\) @16 = 3 \\(exact 2\\.5, error 0\\.50 units\\)\nround\\(-2\\.5\\) @16 = -2 \\(exact -2\\.5, error 0\\.50 units\\)\n$")
qvcalc_case(xtox_target 0 ARGS xtox 1.5 --yfrac 24 STDOUT "^xtox\\(1\\.5\\) @16->24 = 25165824 raw = 1\\.5 ")
qvcalc_case(add_wraps 0 ARGS add 32767 1
  STDOUT "^add\\(32767, 1\\) @16 = -2147483648 raw = [^\n]*\\(exact 32768, outside the range: wrapped\\)\n$")
qvcalc_case(ftox_saturates 0 ARGS ftox 1e30 -inf nan
  STDOUT "^ftox\\(1e30 -> 1\\.00000002e\\+30\\) @16 = 2147483647 raw = [^\n]*saturated\\)\nftox\\(-inf\\) @16 = -2147483648 raw = [^\n]*saturated\\)\nftox\\(nan\\) @16 = 0 raw = [^\n]*\\(NaN gives 0\\)\n$")
qvcalc_case(xtof 0 ARGS xtof raw:1 STDOUT "^xtof\\(raw:1\\) @16 = 1\\.52587891e-05 \\(exact 1\\.52587890625e-05, error 0\\)\n$")
# The shortest text that reads back, and the flag of an _ovf function beside its wrapped word.
qvcalc_case(xtoa_short 0 ARGS xtoa_short raw:7 -f 3 STDOUT "^xtoa_short\\(raw:7\\) @3 = \"0\\.9\" \\(length 3, exact 0\\.875\\)\n$")
qvcalc_case(mul_ovf 0 ARGS mul_ovf 200 200 1.5 2
  STDOUT "^mul_ovf\\(200, 200\\) @16 = -1673527296 raw = [^\n]*outside the range: wrapped\\), returned 1\nmul_ovf\\(1\\.5, 2\\) @16 = 196608 raw = [^\n]*error 0\\.00 units\\), returned 0\n$")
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
qvcalc_case(exp2_line 0 ARGS exp2 0.5 STDOUT "^exp2\\(0\\.5\\) @16 = 92681 raw = 1\\.4142 \\(exact 1\\.41421356, error -0\\.90 units\\)\n$")
qvcalc_case(log2_line 0 ARGS log2 3 0 STDOUT "^log2\\(3\\) @16 = 103872 raw = [^\n]*\nlog2\\(0\\) @16 = 0 raw = 0, errno EDOM\n$")
# Integers at 0 fraction bits: the square root is within its bound, one unit low here.
qvcalc_case(sqrt_integer 0 ARGS sqrt 9 -f 0 STDOUT "^sqrt\\(9\\) @0 = 2 raw = 2 \\(exact 3, error -1\\.00 units\\)\n$")
qvcalc_case(pow_line 0 ARGS pow 4 15 -f 0 STDOUT "^pow\\(4, 15\\) @0 = 1073741824 raw = 1073741824 \\(exact 1\\.07374182e\\+09, error 0\\.00 units\\)\n$")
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
qvcalc_case(no_args 2 ARGS STDERR "no function or formula given")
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
qvcalc_case(report_columns 0 ARGS report SAVED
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
qvcalc_case(sweep_not_fixed 2 ARGS sweep itoa STDERR "sweep does not take itoa")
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

# ---- Formulas: results, steps, float, wraps and domain errors at their step
qvcalc_case(formula_result 0 ARGS "sqrt(x*x + y*y)" x=3 y=4 -f 16
  STDOUT "^sqrt\\(x\\*x \\+ y\\*y\\) with x=3, y=4 @16 = 327680 raw = 5\\.00000 \\(exact 5 in long double, error 0\\.00 units\\)\n$")
qvcalc_case(formula_plain 0 ARGS "sin(1)+2"
  STDOUT "^sin\\(1\\)\\+2 @16 = 186218 raw = 2\\.84146 \\(exact 2\\.84147098 in long double, error -0\\.64 units\\)\n$")
qvcalc_case(formula_sum 0 ARGS 1+2 STDOUT "^1\\+2 @16 = 196608 raw = 3\\.00000 ")
qvcalc_case(options_first 0 ARGS -f 8 sin 1 STDOUT "^sin\\(1\\) @8 = 215 raw = ")
qvcalc_case(constant_argument 0 ARGS sin pi/2 STDOUT "^sin\\(pi/2 -> 1\\.57080078\\) @16 = 65536 raw = 1 ")
qvcalc_case(formula_trace 0 ARGS "2/3*3" --trace
  STDOUT "^  \\[1\\] 2/3 = div\\(2, 3\\) = 43691 raw = 6\\.66670e-01, own error 0\\.33 units, running 0\\.33 units\n  \\[2\\] 2/3\\*3 = mul\\(0\\.666672, 3\\) = 131073 raw = 2\\.00001, own error 0\\.00 units, running 1\\.00 units\n2/3\\*3 @16 = 131073 raw = 2\\.00001 \\(exact 2 in long double, error 1\\.00 units\\)\n$")
qvcalc_case(formula_wraps 0 ARGS "1 + x*x" x=200
  STDOUT "^1 \\+ x\\*x with x=200 @16: x\\*x wraps: mul\\(200, 200\\) is 40000, outside -32768 to 32767\\.99998\n  1 \\+ x\\*x\n      \\^~~\n$")
qvcalc_case(formula_domain 0 ARGS "1 + sqrt(0-1)"
  STDOUT "^1 \\+ sqrt\\(0-1\\) @16: sqrt\\(0-1\\) is a domain error: sqrt\\(-1\\) sets errno EDOM\n  1 \\+ sqrt\\(0-1\\)\n      \\^~~~~~~~~\n$")
qvcalc_case(formula_zero_divisor 0 ARGS "1/(x-x)" x=5 STDOUT "@16: 1/\\(x-x\\) divides by zero\n  1/\\(x-x\\)\n  \\^~~~~~~\n$")
# Float beside fixed point: 10000 + 1/3 in float is 21 units of 2^-16 off, fixed point a third.
qvcalc_case(formula_float 0 ARGS "1e4 + 1/3" --float
  STDOUT "= 655381845 raw = [^\n]* \\(exact 10000\\.3333 in long double, error -0\\.33 units; float 10000\\.333, error -21\\.33 units\\)\n$")
qvcalc_case(function_float 0 ARGS sin 1 --float STDOUT "^sin\\(1\\) @16 = 55146 raw = [^\n]*error -0\\.64 units; float 0\\.841470957, error -0\\.00 units\\)\n$")
qvcalc_case(formula_malformed 2 ARGS "1+" STDERR "formula ends where a value is expected \\(column 3\\)")
qvcalc_case(formula_unbound 2 ARGS "x+1" STDERR "'x' has no value: give x=VALUE")
qvcalc_case(formula_extra_value 2 ARGS "x+1" x=1 y=2 STDERR "'y' is not in the formula")
# Counts are read whole before they are narrowed: on a 32-bit target 4294967312 once ran as 16.
qvcalc_case(frac_beyond_32_bits 2 ARGS sin 1 -f 4294967312 STDERR "-f must be a whole number from 0 to 31, not '4294967312'")
qvcalc_case(points_beyond_64_bits 2 ARGS sweep sin --points 18446744073709551617 STDERR "--points must be a whole number")

# ---- Line mode: one result line per formula, a numbered stderr line per bad one, exit status 2
file(WRITE ${out}/lines.txt "1+2\nsqrt(x) x=2\n1+\n# a comment\n\nx*x x=200\n")
qvcalc_case(line_mode 2 MIXED ARGS - STDIN ${out}/lines.txt
  STDOUT "^1\\+2 @16 = 196608 raw = 3\\.00000 [^\n]*\nsqrt\\(x\\) with x=2 @16 = 92681 raw = [^\n]*\nx\\*x with x=200 @16: x\\*x wraps: [^\n]*\\(column 1\\)\n$"
  STDERR "^qvcalc: line 3: formula ends where a value is expected \\(column 3\\)\n$")
file(WRITE ${out}/lines-ok.txt "x*2\n")
qvcalc_case(line_mode_values 0 ARGS - x=1.5 --float STDIN ${out}/lines-ok.txt
  STDOUT "^x\\*2 with x=1\\.5 @16 = 196608 raw = 3\\.00000 \\(exact 3 in long double, error 0\\.00 units; float 3, error 0\\.00 units\\)\n$")

# ---- Formats
qvcalc_case(format_16 0 ARGS format 16
  STDOUT "^Q15\\.16 \\(frac 16\\)[^\n]*\n  range        -32768 to 32767\\.9999847412109375\n  resolution   2\\^-16 = 0\\.0000152587890625\n  decimals     every word is exactly a decimal of 16 places; 5 places always read back[^\n]*\n[^\n]*\n  exp2         results of one unit up to the largest word for x from -16 to 15\n  exp          [^\n]*from -11\\.0903 to 10\\.3972\n")
qvcalc_case(format_table 0 ARGS format STDOUT "\n\\| 0 \\| -2\\.14748e\\+09 to 2\\.14748e\\+09 \\| 1 \\| 0 \\| 0 to 30 \\|.*\n\\| 31 \\| -1 to 1 \\| 4\\.65661e-10 \\| 10 \\|")
# The ranges of the reciprocals, tangent and float conversions, as quorvel.h states them.
qvcalc_case(format_ranges 0 ARGS format 21
  STDOUT "\n  inv          fits for \\|x\\| > 2\\^-10 \\(raw 2048\\)\n  isqrt        fits for x > 2\\^-20 \\(raw 2\\)\n  tan          fits where \\|tan x\\| < 2\\^10\n  ftox, dtox   saturate outside -2\\^10 - 2\\^-22 to 2\\^10 - 2\\^-22\n$")
qvcalc_case(format_bad 2 ARGS format 32 STDERR "format takes a fraction count from 0 to 31, not '32'")
qvcalc_case(banner_release 0 ARGS --help STDOUT "^qvcalc: [^\n]* quorvel fixed-point arithmetic \\([0-9]+\\.[0-9]+\\.[0-9]+, core interface level [0-9]+\\.[0-9]+\\)\n")

# ---- Sweeps of formulas and heat maps: statistics, well-formed SVG
qvcalc_case(sweep_formula 0 ARGS sweep "x*x - 2*x" --from 0 --to 4 --points 101 --float --svg ${out}/sweep-formula.svg
  STDOUT "^sweep x\\*x - 2\\*x @16: 101 points from 0 to 4 \\(linear spacing\\)\nmax \\|error\\| [^\n]*\nmean error [^\n]*\nfloat: max \\|error\\| [^\n]*\njudged 101, wrapped 0, underflowed 0, domain errors 0\n$"
  FILE ${out}/sweep-formula.svg XMLLINT FILE_REGEX "fixed point</text>.*float</text>")
qvcalc_case(heat_atan2 0 ARGS sweep atan2 --grid 32 --float --svg ${out}/heat-atan2.svg
  STDOUT "^sweep atan2\\(y, x\\) @16: 32 x 32 grid, x from -32768 to 32768, y from -32768 to 32768\n"
  FILE ${out}/heat-atan2.svg XMLLINT FILE_REGEX ">fixed point</text>.*>float</text>.*>wrapped</text>.*>domain error</text>")
qvcalc_case(heat_marks_apart 0 ARGS sweep "sqrt(x) + y*y" --grid 8 --from -1 --to 1 --yfrom 0 --yto 300 --svg ${out}/heat-apart.svg
  STDOUT "judged 20, wrapped 12, underflowed 0, domain errors 32\n$" FILE ${out}/heat-apart.svg XMLLINT FILE_REGEX "fill=\"#000000\".*fill=\"#9e9e9e\"")
qvcalc_case(heat_mul 0 ARGS sweep mul --grid 4 STDOUT "^sweep mul\\(x, y\\) @16: 4 x 4 grid")
qvcalc_case(sweep_three_vars 2 ARGS sweep "x+y+z" STDERR "one variable \\(a curve\\) or two \\(a heat map\\), not 3")

# ---- Files and failures that lose nothing
# A plot is replaced whole: a size limit leaves the old file, and no temporary.
qvcalc_case(svg_size_limit 1 MIXED ARGS sweep sin --points 1000 --svg ${out}/kept.svg FILE ${out}/kept.svg
  PREPARE "the old plot" FILE_KEPT FILE_LIMIT 1 STDERR "cannot write '[^\n]*kept\\.svg': File too large")
# A path that is no regular file is written in place, not renamed over (/dev/stdout stays).
qvcalc_case(svg_to_stdout 0 ARGS sweep "x*x" --from 0 --to 2 --points 5 --svg /dev/stdout
  STDOUT "<svg [^\n]*\n.*</svg>\n")
qvcalc_case(report_svg_dir_created 0 ARGS report --svg-dir ${out}/plots-${CMAKE_CXX_COMPILER_ID}/new
  REMOVE ${out}/plots-${CMAKE_CXX_COMPILER_ID}
  FILE ${out}/plots-${CMAKE_CXX_COMPILER_ID}/new/accuracy-sin-30.svg XMLLINT FILE_REGEX "</svg>\n$")
qvcalc_case(report_exponent_signed 0 ARGS report SAME_RUN_AS report_columns STDOUT "\\| div \\| 31 \\| [^\n]*\\|a / b\\\\\\| < 2\\^-1 \\|")
qvcalc_case(report_closed_pipe 1 ARGS report PIPE_CLOSED STDERR "cannot write the standard output")
# The cache: one header row, rows that end in "end"; a cut row is no row, a cache that cannot be
# read or written is an error before minutes of work; a hostile row of 300-digit values prints whole.
set(cache_header "# qvcalc every-input cache 2: one row per line, each ending in \"end\"")
set(cache_row "sqrt 0 inputs 4294967296 ok 2147483648 wrapped 0 under 0 domain 2147483648 max 1.520877011 at 54532 raw 232 exact 233.520877011 err -1.520877011 54532 0.313456745 33010 floor -1 9 1 1223 trunc -1 9 1 1223 steps 2147483647 wrong 1125 577 mean -0.545115570 0.545115692 secs 12.9 scaled 1.520877011 54532 end")
set(cache_cut "sqrt 0 inputs 4294967296 ok 2147483648 wrapped 0 under 0 domain 2147483648 max 1.520877011 at 54532 raw 232 exact 233.520877011 err -1.520877011 54532 0.313456745 33010 floor -1 9 1 1223 trunc -1 9 1 1223 steps 2147483647 wrong 1125 577 mean -0.545115570 0.545115692 secs 12.9")
set(cache_hostile "sqrt 0 inputs 4294967296 ok 2147483648 wrapped 0 under 0 domain 2147483648 max 1e300 at 54532 raw 232 exact 233.520877011 err -1e300 54532 1e300 33010 floor -1 9 1 1223 trunc -1 9 1 1223 steps 2147483647 wrong 1125 577 mean -0.545115570 0.545115692 secs 12.9 scaled 1.520877011 54532 end")
set(exh report --exhaustive --functions sqrt --fracs 0)
qvcalc_case(cache_cut_row 0 ARGS ${exh} --samples 0 --cached-only --cache ${out}/cut.cache
  FILE ${out}/cut.cache PREPARE "${cache_header}\n${cache_cut}\n" STDOUT "Not run over every input [^\n]*lacks them\\): sqrt 0\\.")
qvcalc_case(cache_hostile_value 0 ARGS ${exh} --samples 0 --cached-only --cache ${out}/hostile.cache
  FILE ${out}/hostile.cache PREPARE "${cache_header}\n${cache_hostile}\n" STDOUT "\n\\| sqrt \\| 0 \\| [^\n]* \\| 12\\.9 s \\|\n")
qvcalc_case(cache_append_fails 1 MIXED ARGS ${exh} --samples 1000 --cache ${out}/limited.cache
  FILE ${out}/limited.cache PREPARE "${cache_header}\n${cache_row}\n" FILE_LIMIT 1
  FILE_REGEX "^# qvcalc every-input cache 2[^\n]*\n([^\n]* end\n)+$"
  STDERR "qvcalc: cannot add a measured row to the cache '[^\n]*limited\\.cache': File too large\n")
qvcalc_case(cache_missing_dir 1 ARGS ${exh} --cache ${out}/no-such-dir/c STDERR "cannot write the cache '[^\n]*': No such file or directory")
qvcalc_case(cache_directory 2 ARGS ${exh} --cache ${out} STDERR "cannot read '[^\n]*': Is a directory")
qvcalc_case(cache_endless 2 ARGS ${exh} --cache /dev/zero STDERR "'/dev/zero' line 1 is longer than 2048 characters")
qvcalc_case(cache_not_a_cache 2 ARGS ${exh} --cache ${out}/lines.txt STDERR "is not a cache of this qvcalc")
qvcalc_case(stdout_full_reported_once 1 ARGS ${exh} --samples 0 --cached-only --cache /dev/null
  STDOUT_FILE /dev/full STDERR "^qvcalc: cannot write the standard output\n$")
qvcalc_case(bounds_directory 2 ARGS ${exh} --bounds ${out} STDERR "cannot read '[^\n]*': Is a directory")
qvcalc_case(bounds_unreadable 2 ARGS ${exh} --bounds /proc/self/mem STDERR "cannot read '/proc/self/mem': Input/output error")
file(WRITE ${out}/no-bounds.txt "# nothing here\n")
qvcalc_case(bounds_empty 2 ARGS ${exh} --bounds ${out}/no-bounds.txt STDERR "holds no bound")
qvcalc_case(bounds_path_escaped 2 ARGS ${exh} --bounds "x\ny" STDERR "^qvcalc: cannot read 'x\\\\x0ay': ")
# Typed text reaches a result line escaped, as it reaches stderr.
string(ASCII 7 bell)
qvcalc_case(result_escaped 0 ARGS atox "1${bell}x" STDOUT "^atox\\(1\\\\x07x\\) @16 = 65536 raw ")
