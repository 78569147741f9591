# vesperlume-studio: the demo in a window with the clock under the user's
# control (pause, seek, rows, loop, speed) and a timeline bar.
add_library(studio_transport STATIC tools/studio/transport.cpp)
target_include_directories(studio_transport PUBLIC tools/studio src)

# F12 writes frames with the capture tool's image writer and names.
pkg_check_modules(STUDIO_FT REQUIRED IMPORTED_TARGET freetype2)
add_executable(vesperlume-studio tools/studio/studio.cpp tools/studio/bar.cpp tools/studio/replay.cpp
  tools/capture/capture_image.cpp)
target_include_directories(vesperlume-studio PRIVATE tools/capture)
target_link_libraries(vesperlume-studio PRIVATE studio_transport vlcore PNG::PNG PkgConfig::STUDIO_FT)
add_dependencies(vesperlume-studio assets stage_shaders)
