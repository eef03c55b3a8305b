# Writes ${CMAKE_BINARY_DIR}/layers.tsv once every folder is read: one line
# per target of the tree, for cmake/check_layers.py, which holds each
# library's includes against the libraries it links and the folders' floors.
#
#   <name> TAB <type> TAB <role> TAB <source dir> TAB <links> TAB <loads> TAB <sources>
#
# role is "test" for test programs and fuzz targets and empty otherwise;
# links is the target's LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES as CMake
# holds them, generator expressions left in; loads its
# MANUALLY_ADDED_DEPENDENCIES (what add_dependencies names: the modules a
# program loads at run time); sources are absolute paths,
# generator expressions ($<TARGET_OBJECTS:...>) as they stand. Lists are
# separated by ";". A program that this tree does not build (a benchmark
# outside the benchmark trees) stands in the map as type NOT_BUILT, with the
# sources and links it would have, so that its code is held against its own
# links rather than guessed from its neighbours'.

include_guard(GLOBAL)

# rvn_tree_targets(<out> [<dir>]): every target of the tree (below dir,
# default the whole project), folder by folder.
function(rvn_tree_targets out)
  set(dir "${PROJECT_SOURCE_DIR}")
  if(ARGC GREATER 1)
    set(dir "${ARGV1}")
  endif()
  get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    rvn_tree_targets(below "${subdirectory}")
    list(APPEND found ${below})
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(_rvn_layer_map_targets out)
  rvn_tree_targets(targets)
  foreach(target IN LISTS targets)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "GLOBAL_TARGET")
      continue()
    endif()
    set(role "")
    get_target_property(program ${target} RVN_TEST_PROGRAM)
    get_target_property(fuzz ${target} RVN_FUZZ_NAME)
    if(program OR fuzz)
      set(role "test")
    endif()
    set(links "")
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    get_target_property(loads ${target} MANUALLY_ADDED_DEPENDENCIES)
    if(NOT loads)
      set(loads "")
    endif()
    get_target_property(sources ${target} SOURCES)
    set(absolute "")
    if(sources)
      foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\$<")
          get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
        endif()
        list(APPEND absolute "${source}")
      endforeach()
    endif()
    string(APPEND ${out} "${target}\t${type}\t${role}\t${dir}\t${links}\t${loads}\t${absolute}\n")
  endforeach()
  set(${out} "${${out}}" PARENT_SCOPE)
endfunction()

# rvn_layer_map_not_built(<name> SOURCES ... DEPS ...): the map's line of a
# program this tree leaves out (sources relative to the calling folder).
function(rvn_layer_map_not_built name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  set(absolute "")
  foreach(source IN LISTS A_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND absolute "${source}")
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY RVN_LAYER_MAP_NOT_BUILT
    "${name}\tNOT_BUILT\ttest\t${CMAKE_CURRENT_SOURCE_DIR}\t${A_DEPS}\t\t${absolute}\n")
endfunction()

function(_rvn_write_layer_map)
  set(map "")
  _rvn_layer_map_targets(map)
  get_property(not_built GLOBAL PROPERTY RVN_LAYER_MAP_NOT_BUILT)
  string(APPEND map "${not_built}")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/layers.tsv" CONTENT "${map}" @ONLY)
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL _rvn_write_layer_map)

# The check itself runs by hand (cmake/README.md); CTest runs its test over a
# small tree of its own.
if(RVN_BUILD_TESTS)
  add_test(NAME layers.check_test
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tests/check_layers_test.py
      --cmake ${CMAKE_COMMAND} --generator ${CMAKE_GENERATOR} --c-compiler ${CMAKE_C_COMPILER})
  set_tests_properties(layers.check_test PROPERTIES TIMEOUT 60 LABELS layers)
  # And the scan for classes of higher floors (check_class_floors.py), over
  # a tree its test writes.
  add_test(NAME layers.class_floors_test
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tests/check_class_floors_test.py)
  set_tests_properties(layers.class_floors_test PROPERTIES TIMEOUT 60 LABELS layers)
  # And the scan of process-wide state (check_process_state.py).
  add_test(NAME layers.process_state_test
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/tests/check_process_state_test.py)
  set_tests_properties(layers.process_state_test PROPERTIES TIMEOUT 60 LABELS layers)
endif()
