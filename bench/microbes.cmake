# Frame times of the act two scenes at 640x480 (needs $DISPLAY, e.g. Xvfb with
# llvmpipe); run from the build dir, whose data/ and shaders/ are the stage:
#   ./bench_microbes [--frames DIR]   (DIR gets start/middle/end PPMs of each shot)
add_executable(bench_microbes ${CMAKE_SOURCE_DIR}/bench/bench_microbes.cpp)
target_link_libraries(bench_microbes PRIVATE vlcore)
add_dependencies(bench_microbes assets stage_shaders)
