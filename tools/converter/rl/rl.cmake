# rvntool's own T.120 runtime: trace files and trace object, the utilities
# the toolkit does not carry, and the web-log event lines. The T.120 codecs
# themselves are the t120 library's, with this trace installed.
target_sources(converter PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/T120Trace.cpp
  ${CMAKE_CURRENT_LIST_DIR}/T120ToolUtil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WebLog.cpp)
target_link_libraries(converter PUBLIC t120_pdu)

add_subsystem_tests(converter_rl_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/T120Trace_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/T120ToolUtil_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/WebLog_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/T120ToolCodec_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/RlTestHome.cpp
  DEPS converter)
