# Frame pacing: --frame-times writes what a user sees.

# The real demo writing its frame times, in a harness of its own (it plays
# its music into that harness's sink).
add_test(NAME pacing_frame_times
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/harness.sh run bash ${CMAKE_SOURCE_DIR}/tests/pacing/frame_times.sh ${VL_STAGE})
set_tests_properties(pacing_frame_times PROPERTIES TIMEOUT 120 LABELS timing)
