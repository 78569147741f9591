# vesperlume-capture: the real demo with a controlled clock, writing frames.
# Its frames, contact sheet and the replay of the scenes that keep state are
# a library of their own, which the studio and its tests share; text and PNG
# files come from modelkit.
add_library(capture_image STATIC tools/capture/capture_image.cpp tools/capture/output.cpp
  tools/capture/replay.cpp)
target_include_directories(capture_image PUBLIC tools/capture)
target_link_libraries(capture_image PUBLIC vlcore modelkit)

# Without a display server it draws through EGL (Mesa's surfaceless platform),
# loaded at run time: only the headers are needed to build.
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
add_executable(vesperlume-capture tools/capture/capture.cpp tools/capture/video.cpp tools/capture/frame_target.cpp
  tools/capture/headless.cpp)
target_include_directories(vesperlume-capture PRIVATE ${EGL_INCLUDE_DIRS})
target_link_libraries(vesperlume-capture PRIVATE capture_image vlcore ${CMAKE_DL_LIBS})
add_dependencies(vesperlume-capture assets stage_shaders)
