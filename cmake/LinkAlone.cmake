# Each static library of the tree links alone: a program of an empty main,
# the library whole and only what the library declares it links (its
# DEPS, and what other folders add to it) must have no undefined symbol.
# The programs link as the tree builds; cmake/link_alone.py runs each link,
# keeps only its status and output (link-alone/<library>.txt in the build
# tree; the program itself is never run, and is left an empty file) and lets
# the build go on when it fails. CTest's "layers.link_alone.<library>"
# reports the link with the symbols that were missing (label layers).
#
# A library whose code calls what its programs bring (the audio engine's
# factory functions, which programs link through libsoundcore) names that in
# its property RVN_LINK_ALONE_WITH, which the check links too.

include_guard(GLOBAL)

set(_RVN_LINK_ALONE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The libraries whose entries do not run yet: their programs are linked and
# recorded, and CTest lists their entries as disabled. Empty this list as
# they come to link alone. (The check's own test tree sets a list of its own
# before it includes this file.)
if(NOT DEFINED RVN_LINK_ALONE_PENDING)
  set(RVN_LINK_ALONE_PENDING "")
endif()

function(_rvn_link_alone)
  rvn_tree_targets(targets)
  set(libraries "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND libraries ${target})
    endif()
  endforeach()
  # The libraries that some library links whole (a connection manager's
  # static initialiser): CMake links none both whole and plain in one
  # program, so they are whole wherever they come.
  set(whole "")
  foreach(library IN LISTS libraries)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${library} ${property})
      if(links)
        string(REGEX MATCHALL "\\$<LINK_LIBRARY:WHOLE_ARCHIVE,[^>]+>" items "${links}")
        foreach(item IN LISTS items)
          string(REGEX REPLACE "^\\$<LINK_LIBRARY:WHOLE_ARCHIVE,([^>]+)>$" "\\1" names "${item}")
          string(REPLACE "," ";" names "${names}")
          list(APPEND whole ${names})
        endforeach()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES whole)
  set(dir ${CMAKE_BINARY_DIR}/link-alone)
  add_library(rvn_link_alone_main OBJECT ${_RVN_LINK_ALONE_DIR}/LinkAloneMain.cpp)
  foreach(library IN LISTS libraries)
    set(program link_alone_${library})
    add_executable(${program} $<TARGET_OBJECTS:rvn_link_alone_main>)
    set_target_properties(${program} PROPERTIES RVN_PROGRAM_ROLE link-alone)
    get_target_property(with ${library} RVN_LINK_ALONE_WITH)
    if(NOT with)
      set(with "")
    endif()
    if(library IN_LIST whole)
      target_link_libraries(${program} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>" ${with})
    else()
      # The library whole ahead of everything, then as its programs link it:
      # a library that comes back among its own dependencies (libraries
      # that link in a circle) adds nothing there.
      target_link_options(${program} PRIVATE
        "SHELL:-Wl,--whole-archive $<TARGET_FILE:${library}> -Wl,--no-whole-archive")
      target_link_libraries(${program} PRIVATE ${library} ${with})
    endif()
    foreach(name IN LISTS whole)
      set_property(TARGET ${program} PROPERTY LINK_LIBRARY_OVERRIDE_${name} WHOLE_ARCHIVE)
    endforeach()
    # Every missing symbol, not the linker's first few.
    if(RVN_HAVE_LLD)
      target_link_options(${program} PRIVATE -Wl,--error-limit=0)
    endif()
    set_target_properties(${program} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${dir}
      RULE_LAUNCH_LINK "python3 ${_RVN_LINK_ALONE_DIR}/link_alone.py link ${dir}/${library}.txt --")
    add_test(NAME layers.link_alone.${library}
      COMMAND python3 ${_RVN_LINK_ALONE_DIR}/link_alone.py check ${dir}/${library}.txt ${library})
    # The record is the program's link's: scripts/test-targets builds the
    # program for the entry.
    set_tests_properties(layers.link_alone.${library} PROPERTIES TIMEOUT 60 LABELS layers
      REQUIRED_FILES ${dir}/${program})
    if(library IN_LIST RVN_LINK_ALONE_PENDING)
      set_tests_properties(layers.link_alone.${library} PROPERTIES DISABLED TRUE)
    endif()
  endforeach()
  foreach(library IN LISTS RVN_LINK_ALONE_PENDING)
    if(NOT library IN_LIST libraries)
      message(FATAL_ERROR "RVN_LINK_ALONE_PENDING names ${library}, which is no static library of the tree")
    endif()
  endforeach()
endfunction()

# Once every folder's deferred calls have run (this one runs first and
# queues the check behind them), so that every library is there.
if(RVN_BUILD_TESTS)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL
    cmake_language DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _rvn_link_alone)
endif()

# The check's own test builds a small tree of its own (tests/linkalone/,
# configured with RVN_CMAKE_DIR, where this file is included again).
if(RVN_BUILD_TESTS AND NOT RVN_CMAKE_DIR)
  add_test(NAME layers.link_alone_test
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tests/link_alone_test.py
      --cmake ${CMAKE_COMMAND} --ctest ${CMAKE_CTEST_COMMAND} --generator ${CMAKE_GENERATOR}
      --c-compiler ${CMAKE_C_COMPILER} --cxx-compiler ${CMAKE_CXX_COMPILER})
  set_tests_properties(layers.link_alone_test PROPERTIES TIMEOUT 120 LABELS layers)
endif()
