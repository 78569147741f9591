# Frame times of act three at 640x480, whole scenes and their parts (needs
# $DISPLAY, e.g. Xvfb with llvmpipe); run from the build dir, the stage:
#   ./bench_dna [--size WxH] [--frames N]
add_executable(bench_dna ${CMAKE_SOURCE_DIR}/bench/dna_frames.cpp)
target_link_libraries(bench_dna PRIVATE vlcore)
add_dependencies(bench_dna assets stage_shaders)
