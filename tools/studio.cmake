# vesperlume-studio: the demo in a window with the clock under the user's
# control (pause, seek, rows, loop, speed) and a timeline bar.
add_library(studio_transport STATIC tools/studio/transport.cpp)
target_include_directories(studio_transport PUBLIC tools/studio src)

# F12 writes frames with the capture tool's image writer and names.
add_executable(vesperlume-studio tools/studio/studio.cpp tools/studio/bar.cpp tools/studio/replay.cpp)
target_link_libraries(vesperlume-studio PRIVATE studio_transport capture_image vlcore)
add_dependencies(vesperlume-studio assets stage_shaders)
