# Frame pacing: the warm-up before the clock starts leaves every frame as it
# was, --frame-times writes what a user sees, the studio's worst frame.

# A run from 0 drawn with and without the warm-up; under the harness, in the
# build directory where shaders/ and data/ are staged.
add_executable(warm_frames tests/pacing/warm_frames.cpp)
target_link_libraries(warm_frames PRIVATE vlcore)
add_dependencies(warm_frames assets stage_shaders)
vl_add_test(pacing_warm_leaves_no_trace
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/pacing/warm_leaves_no_trace.sh $<TARGET_FILE:warm_frames> ${VL_STAGE}
  TIMEOUT 180)

# The real demo writing its frame times, in a harness of its own (it plays
# its music into that harness's sink).
vl_add_test(pacing_frame_times HARNESS
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/pacing/frame_times.sh ${VL_STAGE}
  TIMEOUT 120 LABELS timing)

add_executable(test_recent_worst tests/pacing/test_recent_worst.cpp)
target_include_directories(test_recent_worst PRIVATE tools/studio)
target_link_libraries(test_recent_worst PRIVATE GTest::gtest_main)
vl_add_test(test_recent_worst GTEST)
