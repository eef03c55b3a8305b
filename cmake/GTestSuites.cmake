# Run after a GoogleTest program is linked (cmake -P): lists its tests and
# writes one CTest entry per test suite, so a run starts one process (and
# one private display, where a suite starts one) per suite rather than per
# test.
#
#   -D PROGRAM=<test program> -D PREFIX=<name of the entries> -D OUTPUT=<file>
#   -D WORKING_DIRECTORY=<dir> -D TIMEOUT=<s per test> -D LABELS=<list>
#   -D PER_ENTRY=<most tests one entry runs>
#   -D LOCK=<resource the entries never hold side by side, or empty>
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
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(suite MATCHES "^DISABLED_")
      set(suite "")
    else()
      list(APPEND suites "${suite}")
      set("count_${suite}" 0)
    endif()
  elseif(suite AND line MATCHES "^  ([^ ]+)$")
    if(NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR "count_${suite}" "${count_${suite}} + 1")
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

# A suite of more than PER_ENTRY tests is split into shards that CTest can
# run side by side (GoogleTest deals the suite's tests out in turn); an
# entry's timeout is TIMEOUT per test it runs, up to eight.
set(content "")
foreach(suite IN LISTS suites)
  set(count ${count_${suite}})
  if(count EQUAL 0)
    set(count 1)
  endif()
  math(EXPR shards "(${count} + ${PER_ENTRY} - 1) / ${PER_ENTRY}")
  math(EXPR per_shard "(${count} + ${shards} - 1) / ${shards}")
  if(per_shard GREATER 8)
    set(per_shard 8)
  endif()
  math(EXPR timeout "${TIMEOUT} * ${per_shard}")
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    set(name "${PREFIX}.${suite}")
    set(properties "")
    if(LOCK)
      set(properties " RESOURCE_LOCK [==[${LOCK}]==]")
    endif()
    if(shards GREATER 1)
      math(EXPR number "${index} + 1")
      string(APPEND name ".shard${number}")
      string(APPEND properties " ENVIRONMENT [==[GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}]==]")
    endif()
    string(APPEND content
      "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES"
      " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${timeout}${properties}"
      " LABELS [==[${LABELS}]==] SKIP_REGULAR_EXPRESSION [===[${all_skipped}]===])\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${content}")
