# The engine object, the transcoder with its contract's shared defaults and
# the library's entry points, and the deliverable libmvxclient that carries
# the whole video engine.
target_sources(video_channels PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/MvxClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MvxEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MvxTranscoderPipeline.cpp)
target_link_libraries(video_channels PUBLIC video_render)

add_deliverable_shared(mvxclient OUTPUT_NAME libmvxclient
  LIBS video_channels video_render video_codec video_rtp video_engine video_platform
  SYSTEM_LIBS Threads::Threads ${CMAKE_DL_LIBS})
set_property(TARGET mvxclient PROPERTY LINK_LIBRARY_OVERRIDE
  "WHOLE_ARCHIVE,video_render,video_codec,video_rtp,video_engine,video_platform")
rvn_version_script(mvxclient ${CMAKE_CURRENT_LIST_DIR}/libmvxclient.map)
# The codec modules the library opens from its own folder.
foreach(module gormdec gormvp extractor gormenc vpxenc)
  if(TARGET ${module})
    add_dependencies(mvxclient ${module})
  endif()
endforeach()

add_subsystem_tests(video_channels_engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/MvxClient_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MvxEngine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/MvxInterfaceIds_test.cpp
  DEPS video_channels)

if(RVN_BUILD_TESTS)
  target_compile_definitions(video_channels_engine_tests PRIVATE
    FAKE_MODULE_DIR="${RVN_TEST_DIR}/fakemods/" REAL_MODULE_DIR="${RVN_OUT_DIR}/")
  # The engine's listen channels open the real codec modules, which are
  # built with the library.
  add_dependencies(video_channels_engine_tests mvxclient)
  # The exports as a host reaches them, in the system's Python; a sanitized
  # library loads into the interpreter only behind its runtime.
  add_test(NAME video_engine.mvxclient_exports
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/tests/mvxclient_exports.py $<TARGET_FILE:mvxclient>)
  rvn_sanitizer_preload(_preload)
  set_tests_properties(video_engine.mvxclient_exports PROPERTIES TIMEOUT 60
    ENVIRONMENT "LD_PRELOAD=${_preload};ASAN_OPTIONS=detect_leaks=0")
endif()

# The library as a host loads it, with nothing of the engine linked in: the
# factories it looks up by name, and their answers when allocations fail
# (the counter replaces the program's operator new, which the library binds);
# every name it exports for the engine's interface, from a list of the test's.
add_subsystem_tests(video_channels_client_load_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MvxClientLoad_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/MvxClientExports_test.cpp
    ${PROJECT_SOURCE_DIR}/testing/CmAllocationCounter.cpp)
if(TARGET video_channels_client_load_tests)
  target_include_directories(video_channels_client_load_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(video_channels_client_load_tests PRIVATE REAL_MODULE_DIR="${RVN_OUT_DIR}/")
  target_link_libraries(video_channels_client_load_tests PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(video_channels_client_load_tests mvxclient)
endif()

# The contract's defaults, and the transcoder end to end: the real decoder,
# scaler, extractor and encoder modules, ffmpeg with libx264 and ffprobe.
add_subsystem_tests(video_channels_transcoder_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MvxTranscoder_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/MvxTranscoderPipeline_test.cpp
  DEPS video_channels)
if(TARGET video_channels_transcoder_tests)
  target_compile_definitions(video_channels_transcoder_tests PRIVATE
    FAKE_MODULE_DIR="${RVN_TEST_DIR}/fakemods/" REAL_MODULE_DIR="${RVN_OUT_DIR}/")
  add_dependencies(video_channels_transcoder_tests mvxclient)
endif()
