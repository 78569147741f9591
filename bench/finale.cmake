# Frame times of act four (run in the build directory under scripts/harness.sh).
add_executable(bench_finale ${CMAKE_SOURCE_DIR}/bench/finale_frames.cpp)
target_link_libraries(bench_finale PRIVATE vlcore)
add_dependencies(bench_finale stage_shaders gen_finale)
