# Encode controller of the real-time source channel: packet statistics and
# pass rate, camera capture choice and level adaptation.
target_sources(video_channels PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxFilterStat.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxCameraListAnalyzer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxEncodeController.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxEncodeLevel.cpp)

add_subsystem_tests(video_encctl_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/MvxFilterStat_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/MvxCameraListAnalyzer_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/MvxEncodeController_test.cpp
  DEPS video_channels)

add_subsystem_benchmark(video_encctl_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/MvxEncodeController_bench.cpp
  DEPS video_channels)

add_fuzz_target(MvxCameraListAnalyzer_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/MvxCameraListAnalyzer_fuzz.cpp
  DEPS video_channels
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/MvxCameraListAnalyzer)
add_fuzz_target(MvxEncodeControllerOps_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/MvxEncodeControllerOps_fuzz.cpp
  DEPS video_channels
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/MvxEncodeControllerOps)
