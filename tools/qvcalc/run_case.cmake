# SPDX-License-Identifier: MIT
# Runs one qvcalc command line and checks its exit status and output.
#   QVCALC    path of the program          EMULATOR  optional runner, items separated by "|"
#   ARGS      arguments, separated by "|"  RC        expected exit status
#   STDOUT    regex the standard output must match (optional)
#   STDERR    regex the standard error must match (optional; on failure it must be one line)
#   FILE, FILE_REGEX  a file the run must have written, and a regex its contents match
#   STDOUT_FILE       where the standard output goes instead of being checked (optional)
#   EMPTY_LAST        if true, one empty argument follows ARGS
#   STDIN             a file given as the standard input
#   MIXED             results and error lines together (the line mode): no one-line rule
#   XMLLINT           FILE must be well-formed XML (xmllint --noout)
#   PREPARE           FILE is written with this text first (instead of removed); with
#   FILE_KEPT         FILE must still hold exactly that text afterwards
#   FILE_LIMIT        run under "ulimit -f" of this many 1024-byte blocks (bash)
#   PIPE_CLOSED       the standard output is a pipe whose reader has gone
#   REMOVE            a directory removed first (one the run must create)
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")
if(DEFINED REMOVE)
  file(REMOVE_RECURSE "${REMOVE}")
endif()
if(DEFINED PREPARE)
  file(WRITE "${FILE}" "${PREPARE}")
elseif(DEFINED FILE)
  file(REMOVE "${FILE}")
endif()
set(runner)
if(DEFINED FILE_LIMIT)
  # (No ";" in these scripts: it would split the CMake list.)
  set(runner bash -c "ulimit -f ${FILE_LIMIT} && exec \"$@\"" run)
elseif(PIPE_CLOSED)
  # The reader exits at once; qvcalc computes before it writes, so it writes into a closed pipe.
  set(runner bash -c "\"$@\" | true && exit \${PIPESTATUS[0]}" run)
endif()
set(emulator ${runner} ${emulator})
set(in_args)
if(DEFINED STDIN)
  set(in_args INPUT_FILE "${STDIN}")
endif()
set(out_args OUTPUT_VARIABLE out)
if(DEFINED STDOUT_FILE) # standard output to a file, such as /dev/full
  set(out_args OUTPUT_FILE "${STDOUT_FILE}")
  set(out "")
endif()
if(EMPTY_LAST) # an empty list element would vanish from ${args}: pass it quoted
  execute_process(COMMAND ${emulator} ${QVCALC} ${args} ""
    RESULT_VARIABLE rc ${out_args} ERROR_VARIABLE err ${in_args})
else()
  execute_process(COMMAND ${emulator} ${QVCALC} ${args}
    RESULT_VARIABLE rc ${out_args} ERROR_VARIABLE err ${in_args})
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
if(MIXED)
elseif(NOT RC STREQUAL "0")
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
  if(FILE_KEPT AND NOT content STREQUAL "${PREPARE}")
    message(FATAL_ERROR "${FILE} was changed\n${report}")
  endif()
  if(DEFINED FILE_REGEX AND NOT content MATCHES "${FILE_REGEX}")
    message(FATAL_ERROR "${FILE} does not match: ${FILE_REGEX}\n${report}")
  endif()
  if(XMLLINT)
    execute_process(COMMAND xmllint --noout "${FILE}" RESULT_VARIABLE xrc ERROR_VARIABLE xerr)
    if(NOT xrc EQUAL 0)
      message(FATAL_ERROR "${FILE} is not well-formed XML:\n${xerr}\n${report}")
    endif()
  endif()
  # No temporary file of an atomic write is left beside it.
  file(GLOB left "${FILE}.tmp*")
  if(left)
    message(FATAL_ERROR "temporary files left: ${left}\n${report}")
  endif()
endif()
