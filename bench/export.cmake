# Export benchmark: vesperlume-capture --video against the drawing alone and
# the encoding alone of the same frames, in one run, then the export spread
# over processes and over a one-node Slurm cluster. Prints figures only.
add_executable(bench_export bench/bench_export.cpp tools/capture/video.cpp)
target_include_directories(bench_export PRIVATE tools/capture)
target_compile_definitions(bench_export PRIVATE CAPTURE_TOOL="$<TARGET_FILE:vesperlume-capture>" STAGE_DIR="${VL_STAGE}"
  SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(bench_export PRIVATE Threads::Threads PkgConfig::VORBIS)
add_dependencies(bench_export vesperlume-capture)
