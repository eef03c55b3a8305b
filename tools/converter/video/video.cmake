# Modes v, p and s of rvntool: the video converter over the video engine's
# transcoder, the camera and shared-screen handlers and the shared screen's
# audio converter.
target_sources(converter PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SpliceInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoRecords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RtpLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VideoRawHandler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SVSAudioConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SVSRawHandler.cpp)
target_link_libraries(converter PUBLIC video_codec video_rtp)

# The engine's entry points, once the channel library carries them; without
# them the converter reports that the engine does not start.
set(_rvn_video_entry ${PROJECT_SOURCE_DIR}/video/engine/MvxClient.cpp)
if(TARGET video_channels)
  get_target_property(_rvn_channel_sources video_channels SOURCES)
  if(_rvn_video_entry IN_LIST _rvn_channel_sources OR "MvxClient.cpp" IN_LIST _rvn_channel_sources)
    target_link_libraries(converter PUBLIC video_channels)
    set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/VideoEngine.cpp APPEND PROPERTY COMPILE_DEFINITIONS
      RVN_HAVE_VIDEO_CHANNELS)
    # The engine loads its codec and processing modules from the program's
    # own folder at run time.
    foreach(module gormdec gormenc gormvp vpxenc extractor)
      if(TARGET ${module})
        add_dependencies(rvntool ${module})
      endif()
    endforeach()
  endif()
endif()

add_subsystem_tests(converter_video_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/FakeTranscoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/VideoTestRecordings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/VideoConverter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/VideoRawHandler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/SpliceInfo_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/SVSAudioConverter_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/SVSRawHandler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ToolFailures_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/CameraDamage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/OutputLinks_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ModeInputs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ToolInputs_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ToolStops_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/DamagedRecordings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/VideoRecords_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/ConverterTestUtil.cpp
    ${PROJECT_SOURCE_DIR}/testing/CmAllocationCounter.cpp
  DEPS converter recording_writer OpenSSL::Crypto)
if(TARGET converter_video_tests)
  target_compile_definitions(converter_video_tests PRIVATE RVNTOOL_PATH="$<TARGET_FILE:rvntool>"
    RVN_SAMPLE_RECORDING_PATH="$<TARGET_FILE:rvn_sample_recording>"
    RVN_QUALITY_RECORDING_PATH="$<TARGET_FILE:rvn_quality_recording>")
  add_dependencies(converter_video_tests rvntool rvn_sample_recording rvn_quality_recording)
endif()

foreach(target CameraRecord SvsRecord SvsSideFiles VideoConverter SvsSession)
  add_fuzz_target(${target}_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target}_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/../fuzz/FuzzFiles.cpp
    DEPS converter
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/${target})
endforeach()
# The converter and mode s over the real engine: its modules are those built
# beside rvntool.
foreach(exe VideoConverter_fuzz VideoConverter_fuzz_replay SvsSession_fuzz SvsSession_fuzz_replay)
  if(TARGET ${exe})
    target_compile_definitions(${exe} PRIVATE FUZZ_MODULE_DIR="${RVN_OUT_DIR}/")
    foreach(module gormdec gormenc gormvp vpxenc extractor)
      if(TARGET ${module})
        add_dependencies(${exe} ${module})
      endif()
    endforeach()
  endif()
endforeach()
