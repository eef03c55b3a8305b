# The source channel area: RTP packing of encoded layers and the sending
# channel that encodes, packs and sends one video source.
target_sources(video_channels PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxRtpPacker.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoSourceChannel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoSourceChannelInput.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoSourceChannelSend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoSourceChannelControl.cpp)

add_subsystem_tests(video_source_packer_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/MvxRtpPacker_test.cpp
  DEPS video_channels)

# Runs the real encoder module built beside the engine, ffprobe and tshark.
add_subsystem_tests(video_source_channel_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/MvxVideoSourceChannel_test.cpp
  DEPS video_channels)
if(TARGET video_source_channel_tests)
  target_compile_definitions(video_source_channel_tests PRIVATE REAL_MODULE_DIR="${RVN_OUT_DIR}/")
  if(TARGET gormenc)
    add_dependencies(video_source_channel_tests gormenc)
  endif()
endif()

add_fuzz_target(video_source_packets_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/MvxSourcePackets_fuzz.cpp
  DEPS video_channels
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/MvxSourcePackets)
