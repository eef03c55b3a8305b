# Received picture assembly and the transcoder contract's shared defaults.
# The pictures take their arrival time from the RTP layer's tick clock.
target_sources(video_engine PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxEncodedFrame.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/MvxTranscoder.cpp)
target_link_libraries(video_engine PUBLIC video_rtp)

add_subsystem_tests(video_engine_frames_tests
  SOURCES
    tests/MvxEncodedFrame_test.cpp
    tests/MvxTranscoder_test.cpp
  DEPS video_engine)

add_fuzz_target(MvxEncodedFrame_fuzz
  SOURCES fuzz/MvxEncodedFrame_fuzz.cpp
  DEPS video_engine
  CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/MvxEncodedFrame)

add_subsystem_benchmark(MvxEncodedFrame_bench
  SOURCES bench/MvxEncodedFrame_bench.cpp
  DEPS video_engine)
