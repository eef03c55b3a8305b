# Helpers that keep every folder's CMakeLists a few lines long.
#
#   add_subsystem_library(<name> SOURCES ... [DEPS ...] [SYSTEM_LIBS ...])
#   add_subsystem_tests(<name> SOURCES ... [DEPS ...] [LABELS ...] [OPTIMIZED])
#   add_fuzz_target(<name> SOURCES ... [DEPS ...] CORPUS <dir>)
#   add_subsystem_benchmark(<name> SOURCES ... [DEPS ...])
#   add_deliverable_shared(<name> [OUTPUT_NAME n] LIBS ... [SYSTEM_LIBS ...])
#   rvn_version_script(<target> <map file>)
#   rvn_export_only(<target> <name>...)
#
# Every library is static and position independent so that the shared
# deliverables can carry it; headers are included by their path from the
# repository root ("toolkit/CmString.h").

include_guard(GLOBAL)

# Test programs and fuzz corpus replays are built for build speed: their own
# code is compiled unoptimised (sanitizers and debug information stay), which
# takes a third of the time GoogleTest's templates need at -O2; the libraries
# they exercise keep the build type's optimisation. A test program whose own
# code must run fast says OPTIMIZED.
set(RVN_TEST_CODE_OPTIONS -O0 CACHE STRING
  "Compile options of test and fuzz replay code, after the build type's")

function(_rvn_test_code target optimized)
  if(NOT optimized)
    target_compile_options(${target} PRIVATE ${RVN_TEST_CODE_OPTIONS})
  endif()
endfunction()

# A test program's sources are compiled in batches of up to eight, one
# translation unit each, so GoogleTest's headers are parsed and instantiated
# once per batch rather than once per file: that halves the cost of test
# code. File-local names of one test file therefore meet those of the other
# files of its program; give them distinct names. A source with its own
# compile definitions or options is compiled alone. GCC's warning about
# classes deriving from a type of an anonymous namespace in an included file
# (a fixture, in a batch) is meant for headers and stays off here.
set(RVN_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per translation unit (0: all, 1: none)")

function(_rvn_test_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${RVN_TEST_UNITY_BATCH})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endfunction()

# A compile definition that gives a test program a location in the source or
# build tree (NAME="${CMAKE_CURRENT_SOURCE_DIR}/tests", NAME="$<TARGET_FILE:t>")
# would make its objects differ from clone to clone and miss the compiler
# cache. Once every folder is read, such definitions of test programs and
# fuzz replays become rvn_test_path("NAME") (cmake/TestPaths.h), and the
# values go to "<program>.paths" beside the program, which reads them at run
# time. The definition is then a const char*, not a literal to paste into
# another.
function(_rvn_split_path_definitions definitions kept_var lines_var)
  set(kept "")
  set(lines "")
  foreach(def IN LISTS definitions)
    if(def MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=\"([^\"]*)\"$")
      set(name "${CMAKE_MATCH_1}")
      set(value "${CMAKE_MATCH_2}")
      string(FIND "${value}" "${PROJECT_SOURCE_DIR}/" in_source)
      string(FIND "${value}" "${PROJECT_BINARY_DIR}/" in_build)
      string(FIND "${value}" "$<TARGET_FILE:" built_file)
      if(in_source EQUAL 0 OR in_build EQUAL 0 OR built_file EQUAL 0)
        list(APPEND lines "${name}=${value}")
        list(APPEND kept "${name}=rvn_test_path(\"${name}\")")
        continue()
      endif()
    endif()
    list(APPEND kept "${def}")
  endforeach()
  set(${kept_var} "${kept}" PARENT_SCOPE)
  set(${lines_var} "${lines}" PARENT_SCOPE)
endfunction()

function(_rvn_test_paths target)
  get_target_property(dir ${target} SOURCE_DIR)
  set(lines "")
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  if(definitions)
    _rvn_split_path_definitions("${definitions}" kept found)
    set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS "${kept}")
    list(APPEND lines ${found})
  endif()
  # Definitions of single sources, which several programs of a folder may
  # share: the first program rewrites them, every one gets their values.
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<")
      continue()
    endif()
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
    get_property(done GLOBAL PROPERTY "_RVN_PATHS_DONE:${dir}:${source}" SET)
    if(NOT done)
      get_source_file_property(definitions "${source}" DIRECTORY "${dir}" COMPILE_DEFINITIONS)
      set(found "")
      if(definitions)
        _rvn_split_path_definitions("${definitions}" kept found)
        if(found)
          set_source_files_properties("${source}" DIRECTORY "${dir}" PROPERTIES COMPILE_DEFINITIONS "${kept}")
        endif()
      endif()
      set_property(GLOBAL PROPERTY "_RVN_PATHS_DONE:${dir}:${source}" TRUE)
      set_property(GLOBAL PROPERTY "_RVN_PATHS:${dir}:${source}" "${found}")
    endif()
    get_property(found GLOBAL PROPERTY "_RVN_PATHS:${dir}:${source}")
    list(APPEND lines ${found})
  endforeach()
  if(NOT lines)
    return()
  endif()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT "$<TARGET_FILE:${target}>.paths" CONTENT "${content}\n")
  if(NOT TARGET rvn_test_paths)
    add_library(rvn_test_paths STATIC ${PROJECT_SOURCE_DIR}/cmake/TestPaths.cpp)
    target_include_directories(rvn_test_paths PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(rvn_test_paths PRIVATE ${RVN_WARNING_FLAGS})
    _rvn_test_code(rvn_test_paths FALSE)
  endif()
  target_link_libraries(${target} PRIVATE rvn_test_paths)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  # Found through the include path, so the command line names no clone.
  target_compile_options(${target} PRIVATE "SHELL:-include cmake/TestPaths.h")
endfunction()

# Deferred arguments are read when the call runs: the name goes in now.
function(_rvn_test_paths_later target)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _rvn_test_paths [[${target}]])")
endfunction()

function(add_subsystem_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;SYSTEM_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_SYSTEM_LIBS})
  target_compile_options(${name} PRIVATE ${RVN_WARNING_FLAGS})
endfunction()

# CTest runs a test program once per test suite ("<program>.<Suite>", the
# program's name without "_tests"): starting a sanitized program, and the
# private X server some suites start, costs more than most tests. The suites
# are listed when the program is linked. A large suite is run in shards of
# at most RVN_TESTS_PER_ENTRY tests, so that slow suites still spread over
# the cores; TIMEOUT is per test.
set(RVN_TESTS_PER_ENTRY 6 CACHE STRING "Most tests of one suite that one CTest entry runs")

function(_rvn_test_suites name timeout labels)
  string(REGEX REPLACE "_tests$" "" prefix "${name}")
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(included "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${name}>" "-DPREFIX=${prefix}"
      "-DOUTPUT=${listed}" "-DWORKING_DIRECTORY=${RVN_TEST_DIR}"
      "-DTIMEOUT=${timeout}" "-DLABELS=${labels}" "-DPER_ENTRY=${RVN_TESTS_PER_ENTRY}"
      -P ${PROJECT_SOURCE_DIR}/cmake/GTestSuites.cmake
    BYPRODUCTS ${listed}
    VERBATIM)
  file(WRITE ${included}
    "if(EXISTS [==[${listed}]==])\n"
    "  include([==[${listed}]==])\n"
    "else()\n"
    "  add_test([==[${prefix}_NOT_BUILT]==] [==[${prefix}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${included})
endfunction()

# GoogleTest executable of one folder. Test programs are written to
# ${RVN_TEST_DIR}, where the recording trace double stands under the name
# the libraries load, so tests can see what was traced.
function(add_subsystem_tests name)
  cmake_parse_arguments(A "OPTIMIZED" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT RVN_BUILD_TESTS)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${RVN_WARNING_FLAGS})
  _rvn_test_code(${name} "${A_OPTIMIZED}")
  _rvn_test_batches(${name})
  _rvn_test_paths_later(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RVN_TEST_DIR})
  if(TARGET trvtrace_recording)
    add_dependencies(${name} trvtrace_recording)
  endif()
  _rvn_test_suites(${name} ${A_TIMEOUT} "${A_LABELS}")
endfunction()

# A libFuzzer target. Built with clang and -DRVN_FUZZ=ON it is a real fuzzer
# (scripts/fuzz runs it); in every other build it is a replay program over its
# seed corpus that CTest runs, so the seeds stay green in the ordinary tests.
function(add_fuzz_target name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(RVN_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RVN_FUZZ_DIR})
    file(APPEND ${RVN_FUZZ_DIR}/targets.txt "${name} ${A_CORPUS}\n")
  elseif(RVN_BUILD_TESTS)
    add_executable(${name}_replay ${A_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
    target_link_libraries(${name}_replay PRIVATE ${A_DEPS})
    target_compile_options(${name}_replay PRIVATE ${RVN_WARNING_FLAGS})
    _rvn_test_code(${name}_replay FALSE)
    _rvn_test_paths_later(${name}_replay)
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RVN_TEST_DIR})
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay ${A_CORPUS}
             WORKING_DIRECTORY ${RVN_TEST_DIR})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endif()
endfunction()

# A Google Benchmark program, never run by CTest; built in trees without
# sanitizers (RVN_BUILD_BENCHMARKS), with the build type's optimisation.
function(add_subsystem_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT RVN_BUILD_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_options(${name} PRIVATE ${RVN_WARNING_FLAGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RVN_BENCH_DIR})
endfunction()

# A shared deliverable that carries whole static libraries and exports only
# the symbols their sources mark for export (everything is compiled with
# hidden visibility).
function(add_deliverable_shared name)
  cmake_parse_arguments(A "" "OUTPUT_NAME" "LIBS;SYSTEM_LIBS" ${ARGN})
  add_library(${name} SHARED ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  string(REPLACE ";" "," whole "${A_LIBS}")
  target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${whole}>" ${A_SYSTEM_LIBS})
  # clang's sanitizer runtimes are not linked into shared objects, so the
  # check for unresolved symbols only holds in the other builds.
  if(NOT RVN_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${RVN_OUT_DIR}
    PREFIX "")
  if(A_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${A_OUTPUT_NAME})
  endif()
endfunction()

# Limits what a shared library loaded by file name exports to the global
# names of a version script, and has CTest check the built library's dynamic
# symbol table against them (cmake/check_exports.py, with nm). Hidden
# visibility alone leaves the C++ library's template instances and whatever
# the carried libraries export.
function(rvn_version_script target map)
  target_link_options(${target} PRIVATE -Wl,--version-script=${map})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
  if(RVN_BUILD_TESTS)
    add_test(NAME exports.${target}
      COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/check_exports.py $<TARGET_FILE:${target}> --map ${map})
    set_tests_properties(exports.${target} PROPERTIES TIMEOUT 60 LABELS exports)
  endif()
endfunction()

# The same with the version script written from the names given.
function(rvn_export_only target)
  list(JOIN ARGN ";\n    " names)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${names};\n  local:\n    *;\n};\n" @ONLY)
  rvn_version_script(${target} ${map})
endfunction()
