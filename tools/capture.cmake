# vesperlume-capture: the real demo with a controlled clock, writing frames.
pkg_check_modules(CAPTURE_FT REQUIRED IMPORTED_TARGET freetype2)
add_executable(vesperlume-capture tools/capture/capture.cpp tools/capture/capture_image.cpp
  tools/capture/video.cpp)
target_include_directories(vesperlume-capture PRIVATE tools/capture)
target_link_libraries(vesperlume-capture PRIVATE vlcore PNG::PNG PkgConfig::CAPTURE_FT)
add_dependencies(vesperlume-capture assets stage_shaders)
