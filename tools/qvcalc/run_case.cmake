# SPDX-License-Identifier: MIT
# Runs one qvcalc command line and checks its exit status and output.
#   QVCALC    path of the program          EMULATOR  optional runner, items separated by "|"
#   ARGS      arguments, separated by "|"  RC        expected exit status
#   STDOUT    regex the standard output must match (optional)
#   STDERR    regex the standard error must match (optional; on failure it must be one line)
#   FILE, FILE_REGEX  a file the run must have written, and a regex its contents match
#   STDOUT_FILE       where the standard output goes instead of being checked (optional)
#   EMPTY_LAST        if true, one empty argument follows ARGS
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(DEFINED FILE)
  file(REMOVE "${FILE}")
endif()
set(out_args OUTPUT_VARIABLE out)
if(DEFINED STDOUT_FILE) # standard output to a file, such as /dev/full
  set(out_args OUTPUT_FILE "${STDOUT_FILE}")
  set(out "")
endif()
if(EMPTY_LAST) # an empty list element would vanish from ${args}: pass it quoted
  execute_process(COMMAND ${emulator} ${QVCALC} ${args} ""
    RESULT_VARIABLE rc ${out_args} ERROR_VARIABLE err)
else()
  execute_process(COMMAND ${emulator} ${QVCALC} ${args}
    RESULT_VARIABLE rc ${out_args} ERROR_VARIABLE err)
endif()
set(report "qvcalc ${args}\n-- exit ${rc}\n-- stdout:\n${out}-- stderr:\n${err}")
if(NOT rc STREQUAL RC)
  message(FATAL_ERROR "expected exit status ${RC}\n${report}")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
  message(FATAL_ERROR "stdout does not match: ${STDOUT}\n${report}")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match: ${STDERR}\n${report}")
endif()
if(NOT RC STREQUAL "0")
  # Bad input: exactly one line on stderr, nothing on stdout.
  if(NOT err MATCHES "^qvcalc: [^\n]+\n$" OR NOT out STREQUAL "")
    message(FATAL_ERROR "an error must be one stderr line and no stdout\n${report}")
  endif()
elseif(NOT err STREQUAL "")
  message(FATAL_ERROR "unexpected stderr\n${report}")
endif()
if(DEFINED FILE)
  if(NOT EXISTS "${FILE}")
    message(FATAL_ERROR "${FILE} was not written\n${report}")
  endif()
  file(READ "${FILE}" content)
  if(NOT content MATCHES "${FILE_REGEX}")
    message(FATAL_ERROR "${FILE} does not match: ${FILE_REGEX}\n${report}")
  endif()
endif()
