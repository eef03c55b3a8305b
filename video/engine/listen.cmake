# The listen channel area: the receiving channel of one video source with its
# hand-over ring, frame assembly, decoding and feedback.
target_sources(video_channels PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxDirectArrayBase.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoListenChannel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoListenChannelInput.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoListenChannelDecode.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoListenChannelFeedback.cpp)

add_subsystem_tests(video_listen_channel_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/MvxDirectArrayBase_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/MvxVideoListenChannel_test.cpp
    ${PROJECT_SOURCE_DIR}/testing/CmAllocationCounter.cpp
  DEPS video_channels)

# Needs ffmpeg with libx264, ffprobe and the real extractor module.
add_subsystem_tests(video_listen_channel_interop_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/MvxListenChannelInterop_test.cpp
  DEPS video_channels OpenSSL::Crypto)
if(TARGET video_listen_channel_interop_tests)
  target_compile_definitions(video_listen_channel_interop_tests PRIVATE REAL_MODULE_DIR="${RVN_OUT_DIR}/")
  if(TARGET extractor)
    add_dependencies(video_listen_channel_interop_tests extractor)
  endif()
endif()

add_fuzz_target(MvxVideoListenChannel_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/MvxVideoListenChannel_fuzz.cpp
  DEPS video_channels
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/MvxVideoListenChannel)

add_subsystem_benchmark(MvxVideoListenChannel_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench/MvxVideoListenChannel_bench.cpp
  DEPS video_channels)
