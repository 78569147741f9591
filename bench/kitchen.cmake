# Frame times of the kitchen act at 640x480 (needs $DISPLAY, e.g. Xvfb with
# llvmpipe); run from the build dir, whose data/ and shaders/ are the stage:
#   ./bench_kitchen [--frames DIR]   (DIR gets start/middle/end PNGs of each shot)
add_executable(bench_kitchen ${CMAKE_SOURCE_DIR}/bench/bench_kitchen.cpp)
target_link_libraries(bench_kitchen PRIVATE vlcore)
add_dependencies(bench_kitchen assets stage_shaders)
