# Helpers that keep every folder's CMakeLists a few lines long.
#
#   add_subsystem_library(<name> SOURCES ... [DEPS ...] [SYSTEM_LIBS ...])
#   add_subsystem_tests(<name> SOURCES ... [DEPS ...] [LABELS ...] [OPTIMIZED]
#                       [OPTIMIZED_SOURCES ...])
#   add_fuzz_target(<name> SOURCES ... [DEPS ...] CORPUS <dir>)
#   add_subsystem_benchmark(<name> SOURCES ... [DEPS ...])
#   add_bench_program(<name> SOURCES ... [DEPS ...] [OUTPUT_DIRECTORY dir])
#   add_deliverable_shared(<name> [OUTPUT_NAME n] LIBS ... [SYSTEM_LIBS ...])
#   rvn_version_script(<target> <map file>)
#   rvn_export_only(<target> <name>...)
#   add_library_load_tests(<name> SOURCES ... LIBRARY <target> DEFINE <macro>)
#
# Every library is static and position independent so that the shared
# deliverables can carry it; headers are included by their path from the
# repository root ("toolkit/CmString.h").

include_guard(GLOBAL)

# Test programs and fuzz corpus replays are built for build speed: their own
# code is compiled unoptimised (sanitizers and debug information stay), which
# takes a third of the time GoogleTest's templates need at -O2; the libraries
# they exercise keep the build type's optimisation. A test program whose own
# code must run fast says OPTIMIZED; one whose only hot code is in a few
# sources (a signal measure, say) names them as OPTIMIZED_SOURCES instead,
# which are compiled alone with the build type's optimisation.
set(RVN_TEST_CODE_OPTIONS -O0 CACHE STRING
  "Compile options of test and fuzz replay code, after the build type's")
# With UndefinedBehaviorSanitizer, unoptimised code pays most for the checks
# made at every pointer use (null, alignment, dynamic type): in test code
# they sit in each inlined GoogleTest, GoogleMock and standard library
# template and take a third of its compile time. Test code leaves them out;
# the libraries it exercises keep every check.
set(RVN_TEST_CODE_UBSAN_SKIP null,alignment,vptr CACHE STRING
  "UndefinedBehaviorSanitizer checks left out of test and fuzz replay code (empty: none)")
# With AddressSanitizer, the poisoning of every local variable at the end of
# its scope (use after scope) costs test code a sixth of its compile time:
# GoogleTest's assertions make a temporary of each operand. Test code leaves
# it out; the libraries keep it.
set(RVN_TEST_CODE_ASAN_OPTIONS -fno-sanitize-address-use-after-scope CACHE STRING
  "AddressSanitizer options of test and fuzz replay code (empty: the libraries')")
set(RVN_TEST_CODE_FLAGS ${RVN_TEST_CODE_OPTIONS})
if(RVN_SANITIZE MATCHES "undefined" AND RVN_TEST_CODE_UBSAN_SKIP)
  list(APPEND RVN_TEST_CODE_FLAGS -fno-sanitize=${RVN_TEST_CODE_UBSAN_SKIP})
endif()
if(RVN_SANITIZE MATCHES "address" AND RVN_TEST_CODE_ASAN_OPTIONS)
  list(APPEND RVN_TEST_CODE_FLAGS ${RVN_TEST_CODE_ASAN_OPTIONS})
endif()

function(_rvn_test_code target optimized)
  if(NOT optimized)
    target_compile_options(${target} PRIVATE ${RVN_TEST_CODE_FLAGS})
  endif()
endfunction()

# The same for the folders' own helpers of their tests (programs that dump
# what a library decoded for a script to check, fakes, stubs and doubles a
# test loads): every target of the tree whose sources all sit in a "tests"
# folder, unless it is a test program (add_subsystem_tests decides those).
function(_rvn_test_helpers dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(program ${target} RVN_TEST_PROGRAM)
    if(program OR NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(helper FALSE)
    foreach(source IN LISTS sources)
      if(source MATCHES "\\$<")
        continue()
      endif()
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
      if(NOT source MATCHES "/tests/")
        set(helper FALSE)
        break()
      endif()
      set(helper TRUE)
    endforeach()
    if(helper)
      get_target_property(options ${target} COMPILE_OPTIONS)
      list(GET RVN_TEST_CODE_FLAGS 0 first)
      if(NOT options OR NOT first IN_LIST options)
        set_property(TARGET ${target} APPEND PROPERTY COMPILE_OPTIONS ${RVN_TEST_CODE_FLAGS})
      endif()
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _rvn_test_helpers("${subdirectory}")
  endforeach()
endfunction()

# Whether a source has settings of its own in a folder (definitions,
# options, include folders), or is generated there: such a source is
# compiled on its own, not in a batch or a program made elsewhere.
function(_rvn_source_has_settings source dir out)
  set(found FALSE)
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED ${ARGN})
    get_source_file_property(value "${source}" DIRECTORY "${dir}" ${property})
    if(value)
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A test program's sources are compiled in batches of up to eight, one
# translation unit each, so GoogleTest's headers are parsed and instantiated
# once per batch rather than once per file: that halves the cost of test
# code. File-local names of one test file therefore meet those of the other
# files of its program; give them distinct names. A source with its own
# compile definitions or options is compiled alone. GCC's warning about
# classes deriving from a type of an anonymous namespace in an included file
# (a fixture, in a batch) is meant for headers and stays off here.
#
# The batch files are written here rather than by CMake's UNITY_BUILD, whose
# files name each source by its absolute path: a clone in another folder
# would then hash different batch files and miss ccache's direct mode on
# every one of them. Ours name the sources from the repository root, which
# is on every test program's include path. The batches are made once every
# folder is read, so sources a folder adds to the program later are in them.
set(RVN_TEST_UNITY_BATCH 8 CACHE STRING "Test sources per translation unit (0: all, 1: none)")

function(_rvn_test_batches target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _rvn_batch_files [[${target}]] ${RVN_TEST_UNITY_BATCH} test)")
endfunction()

# Writes the batch files of a target's sources, up to size a file (0: all in
# one, 1: none), each headed by a comment naming what it holds.
function(_rvn_batch_files target size what)
  if(size EQUAL 1)
    return()
  endif()
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(bin ${target} BINARY_DIR)
  get_target_property(sources ${target} SOURCES)
  set(kept "")
  set(batch "")
  set(batches "")
  set(count 0)
  set(index 0)
  # Flushes the batch in progress into a file of its own.
  macro(_rvn_flush)
    if(count GREATER 0)
      set(file "${bin}/${target}_batch${index}.cpp")
      string(REPLACE ";" "\n" lines "${batch}")
      file(CONFIGURE OUTPUT "${file}" CONTENT "/* ${what} sources compiled as one unit */\n${lines}\n" @ONLY)
      list(APPEND batches "${file}")
      math(EXPR index "${index} + 1")
      set(batch "")
      set(count 0)
    endif()
  endmacro()
  foreach(source IN LISTS sources)
    set(alone TRUE)
    if(NOT source MATCHES "\\$<" AND source MATCHES "\\.(cpp|cc|cxx)$")
      get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${dir}")
      file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${path}")
      set(alone FALSE)
      if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
        set(alone TRUE)
      endif()
      _rvn_source_has_settings("${path}" "${dir}" settings SKIP_UNITY_BUILD_INCLUDE HEADER_FILE_ONLY EXTERNAL_OBJECT)
      if(settings OR relative IN_LIST RVN_BATCH_ALONE)
        set(alone TRUE)
      endif()
      foreach(folder IN LISTS RVN_BATCH_ALONE)
        string(FIND "${relative}" "${folder}" at)
        if(folder MATCHES "/$" AND at EQUAL 0)
          set(alone TRUE)
        endif()
      endforeach()
    endif()
    if(alone)
      list(APPEND kept "${source}")
      continue()
    endif()
    list(APPEND batch "#include \"${relative}\"")
    math(EXPR count "${count} + 1")
    if(size GREATER 0 AND count EQUAL size)
      _rvn_flush()
    endif()
  endforeach()
  _rvn_flush()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batches})
endfunction()

# A compile definition that gives a test program a location in the source or
# build tree (NAME="${CMAKE_CURRENT_SOURCE_DIR}/tests", NAME="$<TARGET_FILE:t>",
# NAME="$<TARGET_FILE_DIR:t>") would make its objects differ from clone to clone and miss the compiler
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
      string(FIND "${value}" "$<TARGET_FILE" built_file)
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
  set_property(TARGET ${target} PROPERTY RVN_TEST_PATHS "${content}\n")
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

# In sanitizer trees a library's sources are compiled in batches too
# (RVN_LIBRARY_UNITY_BATCH a unit): two fifths of a sanitized library's
# compile time is reading headers. Release trees compile each source alone,
# so what the deliverables carry is built as it always was.
if(RVN_SANITIZE)
  set(_rvn_library_batch 8)
else()
  set(_rvn_library_batch 1)
endif()
set(RVN_LIBRARY_UNITY_BATCH ${_rvn_library_batch} CACHE STRING
  "Library sources per translation unit (0: all, 1: none)")

# Library sources whose file-local names meet those of another source of
# their library (a helper or constant of the same name in an anonymous
# namespace, a macro): compiled alone rather than renamed.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/library-batch-alone.txt RVN_BATCH_ALONE REGEX "^[^#]")

function(add_subsystem_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;SYSTEM_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_SYSTEM_LIBS})
  target_compile_options(${name} PRIVATE ${RVN_WARNING_FLAGS})
  if(NOT RVN_LIBRARY_UNITY_BATCH EQUAL 1)
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _rvn_batch_files [[${name}]] ${RVN_LIBRARY_UNITY_BATCH} library)")
  endif()
endfunction()

# CTest runs a test program once per test suite ("<program>.<Suite>", the
# program's name without "_tests"): starting a sanitized program, and the
# private X server some suites start, costs more than most tests. The suites
# are listed when the program is linked. A large suite is run in shards of
# at most RVN_TESTS_PER_ENTRY tests, so that slow suites still spread over
# the cores; TIMEOUT is per test.
set(RVN_TESTS_PER_ENTRY 6 CACHE STRING "Most tests of one suite that one CTest entry runs")

function(_rvn_test_suites name timeout labels lock)
  string(REGEX REPLACE "_tests$" "" prefix "${name}")
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  set(included "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${name}>" "-DPREFIX=${prefix}"
      "-DOUTPUT=${listed}" "-DWORKING_DIRECTORY=${RVN_TEST_DIR}"
      "-DTIMEOUT=${timeout}" "-DLABELS=${labels}" "-DPER_ENTRY=${RVN_TESTS_PER_ENTRY}" "-DLOCK=${lock}"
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
# the libraries load, so tests can see what was traced. RESOURCE_LOCK names
# what the program's entries hold (ports of a fixed range, say), so that
# CTest never runs two of them side by side.
function(add_subsystem_tests name)
  cmake_parse_arguments(A "OPTIMIZED" "TIMEOUT;RESOURCE_LOCK" "SOURCES;OPTIMIZED_SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT RVN_BUILD_TESTS)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 60)
  endif()
  add_executable(${name} ${A_SOURCES} ${A_OPTIMIZED_SOURCES})
  if(A_OPTIMIZED_SOURCES)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
    string(REGEX MATCH "-O[0-9sgz]*" level "${CMAKE_CXX_FLAGS_${config}}")
    if(level)
      set_source_files_properties(${A_OPTIMIZED_SOURCES} PROPERTIES COMPILE_OPTIONS ${level})
    endif()
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${RVN_WARNING_FLAGS})
  _rvn_test_code(${name} "${A_OPTIMIZED}")
  set_target_properties(${name} PROPERTIES RVN_TEST_PROGRAM TRUE RVN_PROGRAM_ROLE tests)
  _rvn_test_paths_later(${name})
  _rvn_test_batches(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RVN_TEST_DIR})
  if(TARGET trvtrace_recording)
    add_dependencies(${name} trvtrace_recording)
  endif()
  _rvn_test_suites(${name} ${A_TIMEOUT} "${A_LABELS}" "${A_RESOURCE_LOCK}")
  _rvn_test_sources_listed(${name} ${A_SOURCES} ${A_OPTIMIZED_SOURCES})
endfunction()

# The sources of every GoogleTest program by the prefix of its CTest entries,
# written to tests/programs.txt once every folder is read ("<prefix> TAB
# <source>|<source>..."): scripts/test reads their suites from them, so that
# a pattern that matches no entry is said before anything is built.
function(_rvn_test_sources_listed name)
  string(REGEX REPLACE "_tests$" "" prefix "${name}")
  set(sources "")
  foreach(source IN LISTS ARGN)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND sources "${source}")
  endforeach()
  list(JOIN sources "|" sources)
  set_property(GLOBAL APPEND PROPERTY RVN_TEST_PROGRAM_SOURCES "${prefix}\t${sources}")
endfunction()

function(_rvn_write_test_programs)
  get_property(programs GLOBAL PROPERTY RVN_TEST_PROGRAM_SOURCES)
  set(content "")
  foreach(program IN LISTS programs)
    string(APPEND content "${program}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/tests/programs.txt "${content}")
endfunction()
if(RVN_BUILD_TESTS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _rvn_write_test_programs)
endif()

# A libFuzzer target. Built with clang and -DRVN_FUZZ=ON it is a real fuzzer
# (scripts/fuzz runs it); in every other build it is a replay program over its
# seed corpus that CTest runs, so the seeds stay green in the ordinary tests.
# Replay programs of one folder that differ only in their own sources are
# linked as one program once every folder is read (see _rvn_join_replays);
# <name>_replay stays a target that the folder may add to before then.
function(add_fuzz_target name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(RVN_FUZZ)
    add_executable(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES RVN_PROGRAM_ROLE fuzz)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${RVN_FUZZ_DIR})
    file(APPEND ${RVN_FUZZ_DIR}/targets.txt "${name} ${A_CORPUS}\n")
  elseif(RVN_BUILD_TESTS)
    add_executable(${name}_replay ${A_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
    set_target_properties(${name}_replay PROPERTIES RVN_PROGRAM_ROLE fuzz)
    target_link_libraries(${name}_replay PRIVATE ${A_DEPS})
    target_compile_options(${name}_replay PRIVATE ${RVN_WARNING_FLAGS})
    _rvn_test_code(${name}_replay FALSE)
    _rvn_test_paths_later(${name}_replay)
    # The sources that define the entry point; the target's other sources
    # (test doubles, say) are shared with the rest of the program.
    set(own "")
    foreach(source IN LISTS A_SOURCES)
      get_filename_component(source "${source}" ABSOLUTE)
      if(EXISTS "${source}")
        file(STRINGS "${source}" entry REGEX "LLVMFuzzerTestOneInput" LIMIT_COUNT 1)
        if(entry)
          list(APPEND own "${source}")
        endif()
      endif()
    endforeach()
    set_target_properties(${name}_replay PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${RVN_TEST_DIR}
      RVN_FUZZ_NAME ${name}
      RVN_FUZZ_OWN_SOURCES "${own}"
      RVN_REPLAY_PROGRAM ${RVN_TEST_DIR}/${name}_replay)
    set_property(GLOBAL APPEND PROPERTY RVN_FUZZ_REPLAYS ${name}_replay)
    add_test(NAME fuzz_replay.${name}
             COMMAND $<TARGET_PROPERTY:${name}_replay,RVN_REPLAY_PROGRAM> --target=${name} ${A_CORPUS}
             WORKING_DIRECTORY ${RVN_TEST_DIR})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endif()
endfunction()

# What a replay program is built from and with, apart from its own sources:
# replay programs of one folder whose descriptions are equal can be one.
set(_RVN_REPLAY_PROPERTIES LINK_LIBRARIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES
  INCLUDE_DIRECTORIES LINK_OPTIONS LINK_DIRECTORIES LINK_DEPENDS BUILD_RPATH INSTALL_RPATH
  SKIP_BUILD_RPATH MANUALLY_ADDED_DEPENDENCIES LINK_LIBRARY_OVERRIDE RVN_TEST_PATHS)

function(_rvn_replay_description target out_description out_common)
  get_target_property(dir ${target} SOURCE_DIR)
  get_target_property(own ${target} RVN_FUZZ_OWN_SOURCES)
  get_target_property(sources ${target} SOURCES)
  set(common "")
  set(description "${dir}")
  if(NOT own)
    string(APPEND description "|alone:${target}")
  endif()
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\$<")
      get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
    endif()
    if(source IN_LIST own)
      # A target's own source compiled with its own settings, shared with
      # another target, or marked RVN_OWN_PROGRAM (it defines something a
      # program holds once, such as the leak checker's list) keeps the
      # target a program of its own.
      _rvn_source_has_settings("${source}" "${dir}" settings RVN_OWN_PROGRAM)
      if(settings)
        string(APPEND description "|alone:${target}")
      endif()
      get_property(user GLOBAL PROPERTY "_RVN_REPLAY_SOURCE:${source}")
      if(user AND NOT user STREQUAL target)
        string(APPEND description "|alone:${target}")
      endif()
      set_property(GLOBAL PROPERTY "_RVN_REPLAY_SOURCE:${source}" ${target})
    elseif(NOT source STREQUAL "${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp")
      # The joined program is made at the top: settings the folder gave a
      # shared source would not reach it there.
      _rvn_source_has_settings("${source}" "${dir}" settings)
      if(settings)
        string(APPEND description "|alone:${target}")
      endif()
      list(APPEND common "${source}")
    endif()
  endforeach()
  string(APPEND description "|sources:${common}")
  foreach(property IN LISTS _RVN_REPLAY_PROPERTIES)
    get_target_property(value ${target} ${property})
    string(APPEND description "|${property}:${value}")
  endforeach()
  set(${out_description} "${description}" PARENT_SCOPE)
  set(${out_common} "${common}" PARENT_SCOPE)
endfunction()

# The entry points of a joined replay program are compiled in batches of up to
# RVN_FUZZ_UNITY_BATCH fuzz targets a translation unit (0: all, 1: none), as
# test sources are (see _rvn_test_batches): their headers are most of their
# compile. Each target's source is included under its own entry point names
# (#define before, #undef after); its file-local names meet those of the
# other sources of its batch, so give them distinct names, or list the
# source in fuzz-batch-alone.txt. The fuzzers themselves (RVN_FUZZ) and the
# single <name>_replay programs compile each source alone.
set(RVN_FUZZ_UNITY_BATCH 8 CACHE STRING "Fuzz replay entry sources per translation unit (0: all, 1: none)")
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/fuzz-batch-alone.txt RVN_FUZZ_BATCH_ALONE REGEX "^[^#]")

# An object library of entry sources, built with what the replay program
# "like" is built with.
function(_rvn_replay_entry_object target like libraries)
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${ARGN})
  foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES INCLUDE_DIRECTORIES)
    get_target_property(value ${like} ${property})
    if(value)
      set_property(TARGET ${target} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  target_link_libraries(${target} PRIVATE ${libraries})
  set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
endfunction()

# Writes the batch of entry sources in progress (_rvn_join_replays) to a
# file of its own, which sources name from the repository root so that
# another clone hashes the same file, and makes its object library.
macro(_rvn_flush_entries)
  if(count GREATER 0)
    set(file "${bin}/${program}_entries${index}.cpp")
    list(JOIN batch "\n" content)
    file(CONFIGURE OUTPUT "${file}" CONTENT "/* fuzz entry sources compiled as one unit */\n${content}\n" @ONLY)
    _rvn_replay_entry_object(${program}_entries${index} ${first} "${plain}" "${file}")
    target_include_directories(${program}_entries${index} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${program}_entries${index} PRIVATE $<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
    list(APPEND objects "$<TARGET_OBJECTS:${program}_entries${index}>")
    math(EXPR index "${index} + 1")
    set(batch "")
    set(count 0)
  endif()
endmacro()

# Links the replay programs of a folder that are described alike as one
# program per description: each fuzz target's entry point is compiled under
# its own name, and the program's first argument picks one. That saves a
# link, and a compile of the replay main and of the folder's test support,
# per fuzz target. The single programs stay targets, left out of "all".
function(_rvn_join_replays)
  get_property(replays GLOBAL PROPERTY RVN_FUZZ_REPLAYS)
  set(keys "")
  foreach(target IN LISTS replays)
    _rvn_replay_description(${target} description common)
    string(SHA1 key "${description}")
    if(NOT key IN_LIST keys)
      list(APPEND keys ${key})
      set(common_${key} "${common}")
      set(members_${key} "")
    endif()
    list(APPEND members_${key} ${target})
  endforeach()
  foreach(key IN LISTS keys)
    set(members ${members_${key}})
    list(LENGTH members count)
    if(count LESS 2)
      continue()
    endif()
    list(GET members 0 first)
    get_target_property(dir ${first} SOURCE_DIR)
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${dir}")
    string(MAKE_C_IDENTIFIER "${folder}" program)
    set(program "${program}_fuzz_replays")
    set(number 2)
    set(base "${program}")
    while(TARGET ${program})
      set(program "${base}${number}")
      math(EXPR number "${number} + 1")
    endwhile()
    get_target_property(bin ${first} BINARY_DIR)
    set(declarations "")
    set(entries "")
    set(objects "")
    get_target_property(libraries ${first} LINK_LIBRARIES)
    # Usage requirements for the entry objects: the same libraries, plainly.
    string(REGEX REPLACE "\\$<LINK_LIBRARY:[A-Z_]+,([^>]*)>" "\\1" plain "${libraries}")
    set(batch "")
    set(count 0)
    set(index 0)
    foreach(member IN LISTS members)
      get_target_property(name ${member} RVN_FUZZ_NAME)
      get_target_property(own ${member} RVN_FUZZ_OWN_SOURCES)
      string(MAKE_C_IDENTIFIER "rvn_fuzz_entry_${name}" symbol)
      string(MAKE_C_IDENTIFIER "rvn_fuzz_init_${name}" init)
      set(alone FALSE)
      if(RVN_FUZZ_UNITY_BATCH EQUAL 1)
        set(alone TRUE)
      endif()
      set(lines "")
      set(defines "LLVMFuzzerTestOneInput=${symbol}")
      foreach(source IN LISTS own)
        file(STRINGS "${source}" initialize REGEX "LLVMFuzzerInitialize" LIMIT_COUNT 1)
        if(initialize)
          set(defines "${defines};LLVMFuzzerInitialize=${init}")
        endif()
        file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}" "${source}")
        if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}" OR relative IN_LIST RVN_FUZZ_BATCH_ALONE)
          set(alone TRUE)
        endif()
        list(APPEND lines "#include \"${relative}\"")
      endforeach()
      list(REMOVE_DUPLICATES defines)
      if(alone)
        _rvn_replay_entry_object(${member}_entry ${first} "${plain}" ${own})
        target_compile_definitions(${member}_entry PRIVATE ${defines})
        list(APPEND objects "$<TARGET_OBJECTS:${member}_entry>")
      else()
        foreach(define IN LISTS defines)
          string(REPLACE "=" ";" define "${define}")
          list(GET define 0 macro)
          list(GET define 1 value)
          list(PREPEND lines "#define ${macro} ${value}")
          list(APPEND lines "#undef ${macro}")
        endforeach()
        list(JOIN lines "\n" lines)
        list(APPEND batch "${lines}")
        math(EXPR count "${count} + 1")
        if(RVN_FUZZ_UNITY_BATCH GREATER 0 AND count EQUAL RVN_FUZZ_UNITY_BATCH)
          _rvn_flush_entries()
        endif()
      endif()
      string(APPEND declarations "extern \"C\" int ${symbol}(const uint8_t* data, size_t size);\n")
      string(APPEND entries " \\\n    {\"${name}\", ${symbol}},")
      set_target_properties(${member} PROPERTIES EXCLUDE_FROM_ALL TRUE
        RVN_REPLAY_PROGRAM ${RVN_TEST_DIR}/${program})
    endforeach()
    _rvn_flush_entries()
    set(main "${bin}/${program}_main.cpp")
    file(CONFIGURE OUTPUT "${main}" CONTENT
"// Replays the seed corpora of several fuzz targets of ${folder}.
#include <cstddef>
#include <cstdint>
${declarations}#define RVN_FUZZ_REPLAY_ENTRIES${entries}
#include \"cmake/FuzzReplayMain.cpp\"
" @ONLY)
    add_executable(${program} ${common_${key}} ${main} ${objects})
    set_target_properties(${program} PROPERTIES RVN_PROGRAM_ROLE fuzz)
    foreach(property IN LISTS _RVN_REPLAY_PROPERTIES ITEMS RUNTIME_OUTPUT_DIRECTORY POSITION_INDEPENDENT_CODE)
      get_target_property(value ${first} ${property})
      if(NOT value STREQUAL "value-NOTFOUND" AND NOT property STREQUAL "MANUALLY_ADDED_DEPENDENCIES")
        set_property(TARGET ${program} PROPERTY ${property} "${value}")
      endif()
    endforeach()
    get_target_property(dependencies ${first} MANUALLY_ADDED_DEPENDENCIES)
    if(dependencies)
      add_dependencies(${program} ${dependencies})
    endif()
    target_include_directories(${program} PRIVATE ${PROJECT_SOURCE_DIR})
    get_target_property(paths ${first} RVN_TEST_PATHS)
    if(paths)
      file(GENERATE OUTPUT "$<TARGET_FILE:${program}>.paths" CONTENT "${paths}")
    endif()
  endforeach()
endfunction()

# After every folder's deferred calls (this one runs first and queues the
# join behind them).
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL
  cmake_language DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _rvn_join_replays)
if(RVN_BUILD_TESTS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _rvn_test_helpers ${PROJECT_SOURCE_DIR})
endif()

# A plain program of the benchmark trees (an input writer, a bare codec loop
# a benchmark script times), written to OUTPUT_DIRECTORY (default the
# benchmarks' folder). Other trees only name it in the layer map.
function(add_bench_program name)
  cmake_parse_arguments(A "" "OUTPUT_DIRECTORY" "SOURCES;DEPS" ${ARGN})
  if(NOT RVN_BUILD_BENCHMARKS)
    rvn_layer_map_not_built(${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS})
    return()
  endif()
  if(NOT A_OUTPUT_DIRECTORY)
    set(A_OUTPUT_DIRECTORY ${RVN_BENCH_DIR})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  target_compile_options(${name} PRIVATE ${RVN_WARNING_FLAGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${A_OUTPUT_DIRECTORY})
endfunction()

# A Google Benchmark program, never run by CTest; built in trees without
# sanitizers (RVN_BUILD_BENCHMARKS), with the build type's optimisation.
function(add_subsystem_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_bench_program(${name} SOURCES ${A_SOURCES} DEPS ${A_DEPS})
  if(NOT TARGET ${name})
    return()
  endif()
  target_link_libraries(${name} PRIVATE benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RVN_PROGRAM_ROLE benchmark)
  # scripts/bench lists and runs these, not the benchmarks' helpers beside
  # them (input writers, preloaded counters).
  file(APPEND ${RVN_BENCH_DIR}/benchmarks.txt "${name}\n")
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
  set_property(TARGET ${target} PROPERTY RVN_VERSION_SCRIPT ${map})
  if(RVN_BUILD_TESTS)
    add_test(NAME exports.${target}
      COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/check_exports.py $<TARGET_FILE:${target}> --map ${map})
    set_tests_properties(exports.${target} PROPERTIES TIMEOUT 60 LABELS exports)
  endif()
endfunction()

# Tests of a shipped library as a host loads it (dlopen): they link nothing
# of the tree and find the library's path in the compile definition <macro>.
function(add_library_load_tests name)
  cmake_parse_arguments(A "" "LIBRARY;DEFINE" "SOURCES" ${ARGN})
  add_subsystem_tests(${name} SOURCES ${A_SOURCES})
  if(TARGET ${name})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
    target_compile_definitions(${name} PRIVATE ${A_DEFINE}="$<TARGET_FILE:${A_LIBRARY}>")
    add_dependencies(${name} ${A_LIBRARY})
  endif()
endfunction()

# The same with the version script written from the names given.
function(rvn_export_only target)
  list(JOIN ARGN ";\n    " names)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(CONFIGURE OUTPUT ${map} CONTENT "{\n  global:\n    ${names};\n  local:\n    *;\n};\n" @ONLY)
  rvn_version_script(${target} ${map})
endfunction()

# A version script given to the linker by hand would have no check: the
# exports it names could go missing, or others come out, unseen.
function(_rvn_version_scripts_checked)
  rvn_tree_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(checked ${target} RVN_VERSION_SCRIPT)
    if(checked)
      continue()
    endif()
    foreach(property LINK_OPTIONS LINK_FLAGS)
      get_target_property(value ${target} ${property})
      if(value MATCHES "version-script")
        message(FATAL_ERROR "${target} applies a version script of its own: "
          "give it with rvn_version_script, which has CTest check the exports")
      endif()
    endforeach()
  endforeach()
endfunction()
if(RVN_BUILD_TESTS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _rvn_version_scripts_checked)
  # The check itself, over a small library of its own with planted lines.
  add_test(NAME exports.check_test
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tests/check_exports_test.py
      --cxx-compiler ${CMAKE_CXX_COMPILER})
  set_tests_properties(exports.check_test PROPERTIES TIMEOUT 60 LABELS exports)
endif()

# The helper programs of the tree: every program but those whose command
# line another framework owns (tests, fuzz targets and replays, benchmarks;
# RVN_PROGRAM_ROLE), the link-alone programs, which never run, and the
# deliverables, whose usage their own checks hold ("deliverable"). Each
# links `common` for its command line (common/HelperCommandLine.h); the list
# goes as "name<TAB>path" lines to helpers.txt of the tree for
# scripts/tests/help_test.py, which holds each to -h, --help and an unknown
# option.
function(_rvn_helper_programs dir out)
  set(lines "${${out}}")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(role ${target} RVN_PROGRAM_ROLE)
    if(type STREQUAL "EXECUTABLE" AND NOT role)
      # A program of library code names the link itself (the layer check
      # holds every folder to its own links); this serves the helpers of
      # the tests' folders.
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(NOT "common" IN_LIST libs)
        target_link_libraries(${target} PRIVATE common)
      endif()
      string(APPEND lines "${target}\t$<TARGET_FILE:${target}>\n")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    _rvn_helper_programs("${subdirectory}" lines)
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(_rvn_write_helper_list)
  set(lines "")
  _rvn_helper_programs(${PROJECT_SOURCE_DIR} lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/helpers.txt CONTENT "${lines}")
endfunction()

# Once every folder is read, before the layer map is written (it records
# the links added here).
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _rvn_write_helper_list)
