# rvntool's own T.120 runtime: trace files and trace object, the utilities
# the toolkit does not carry, and the web-log event lines. The T.120 codecs
# themselves are the t120 library's, with this trace installed.
target_sources(converter PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/T120Trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/T120ToolUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RlRawHandler.cpp)
target_link_libraries(converter PUBLIC t120_pdu t120_runtime)

add_subsystem_tests(converter_rl_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/T120Trace_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/T120ToolUtil_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/WebLog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/T120ToolCodec_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RlTestHome.cpp
  DEPS converter toolkit_util_exports)

# Mode t end to end: recordings from the test writer through the built
# rvntool and the video engine, the pairs checked with ffprobe.
add_subsystem_tests(converter_rl_mode_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/RlRawHandler_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../tests/ConverterTestUtil.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../video/tests/FakeTranscoder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../video/tests/VideoTestRecordings.cpp
  DEPS converter recording_writer OpenSSL::Crypto)
if(TARGET converter_rl_mode_tests)
  target_compile_definitions(converter_rl_mode_tests PRIVATE RVNTOOL_PATH="$<TARGET_FILE:rvntool>")
  add_dependencies(converter_rl_mode_tests rvntool)
endif()

add_fuzz_target(RlSession_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/RlSession_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/../fuzz/FuzzFiles.cpp
  DEPS converter
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus/RlSession)
