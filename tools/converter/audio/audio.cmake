# Mode a of rvntool: the audio configuration and the audio converter's
# handler. The conversion itself runs in librvnaudconv (with libsoundcore
# beside it), which rvntool links: the tool carries none of the engine.
find_package(nlohmann_json 3 REQUIRED)
target_sources(converter PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AudioConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioConverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VoipIndex.cpp)
target_link_libraries(converter PUBLIC nlohmann_json::nlohmann_json)
set_target_properties(rvntool PROPERTIES INSTALL_RPATH "\$ORIGIN")

# Mode a end to end: recordings from the test writer, media from ffmpeg,
# sox, espeak-ng and the iLBC encoder (audio_codecs), through the built
# rvntool.
add_subsystem_tests(converter_audio_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/AudioTestRecording.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/AudioMode_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/AudioConfig_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/AudioDamage_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/AudioFailures_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/ConverterTestUtil.cpp
  # The frequency and correlation measures run optimised.
  OPTIMIZED_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/AudioTestMedia.cpp
  DEPS converter recording_writer audio_codecs OpenSSL::Crypto
  TIMEOUT 300)
if(TARGET converter_audio_tests)
  target_compile_definitions(converter_audio_tests PRIVATE RVNTOOL_PATH="$<TARGET_FILE:rvntool>")
  add_dependencies(converter_audio_tests rvntool)
endif()

foreach(target AudioConfig VoipWalk VoipIndex TelWavHeader AudioConverter)
  add_fuzz_target(${target}_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/${target}_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/../fuzz/FuzzFiles.cpp
    DEPS converter
    CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/${target})
endforeach()
# The conversion opens the trace library beside the converter's library.
foreach(exe AudioConverter_fuzz AudioConverter_fuzz_replay)
  if(TARGET ${exe})
    target_compile_definitions(${exe} PRIVATE FUZZ_MODULE_DIR="${RVN_OUT_DIR}/")
    add_dependencies(${exe} trvtrace)
  endif()
endforeach()

# The input of the hand-run benchmark ../bench/rvntool_a_bench.sh, made with
# the tests' recording writer and media.
if(RVN_BUILD_TESTS)
  add_bench_program(rvn_voip_recording
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/../bench/MakeVoipRecording.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/AudioTestMedia.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/AudioTestRecording.cpp
      ${CMAKE_CURRENT_LIST_DIR}/../tests/ConverterTestUtil.cpp
    DEPS recording_writer t120_pdu audio_codecs crypto toolkit OpenSSL::Crypto GTest::gtest
    OUTPUT_DIRECTORY ${RVN_OUT_DIR})
endif()
if(TARGET rvn_voip_recording)
  target_compile_definitions(rvn_voip_recording PRIVATE RVNTOOL_PATH="$<TARGET_FILE:rvntool>")
endif()
