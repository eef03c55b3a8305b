# Run after a GoogleTest program is linked (cmake -P): lists its tests and
# writes one CTest entry per test suite, so a run starts one process (and
# one private display, where a suite starts one) per suite rather than per
# test.
#
#   -D PROGRAM=<test program> -D PREFIX=<name of the entries> -D OUTPUT=<file>
#   -D WORKING_DIRECTORY=<dir> -D TIMEOUT=<s> -D LABELS=<list>
cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
  TIMEOUT 60)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${errors}")
endif()

# Comments after names ("  # GetParam() = ...") may hold any character.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(suites "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_")
      list(APPEND suites "${suite}")
    endif()
  endif()
endforeach()

# A suite whose tests were all skipped (and none failed) counts as not run.
set(all_skipped [==[\[  PASSED  \] 0 tests\.
\[  SKIPPED \] [0-9]+ tests?, listed below:
(\[  SKIPPED \] [^
]*
)*
*( *YOU HAVE [0-9]+ DISABLED TESTS?
*)?$]==])

set(content "")
foreach(suite IN LISTS suites)
  set(name "${PREFIX}.${suite}")
  string(APPEND content
    "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES"
    " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${TIMEOUT}"
    " LABELS [==[${LABELS}]==] SKIP_REGULAR_EXPRESSION [===[${all_skipped}]===])\n")
endforeach()
file(WRITE "${OUTPUT}" "${content}")
