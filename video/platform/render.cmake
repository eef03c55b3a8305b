# The X11 video renderer: the process display, the render views and their
# pixel pipeline, and the renderer the engine hands frames to. It sits above
# the engine's samples, so it is a library of its own.
add_subsystem_library(video_render
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/MvxVideoRenderer.h
    ${CMAKE_CURRENT_SOURCE_DIR}/MvxUnixDisplay.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MvxUnixRenderView.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MvxUnixRenderPipeline.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MvxUnixNormalRenderView.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MvxUnixXVideoRenderView.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/MvxUnixVideoRenderer.cpp
  DEPS video_engine video_platform
  SYSTEM_LIBS X11::X11 X11::Xext X11::Xv X11::Xrender)

add_subsystem_tests(video_render_pipeline_tests
  SOURCES tests/MvxUnixRenderPipeline_test.cpp
  DEPS video_render)
add_subsystem_tests(video_render_x11_tests
  SOURCES tests/MvxUnixDisplay_test.cpp tests/MvxUnixVideoRenderer_test.cpp
  DEPS video_render)

add_subsystem_benchmark(video_render_bench SOURCES bench/MvxUnixVideoRenderer_bench.cpp DEPS video_render)
