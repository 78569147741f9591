# Frame times of a whole run of the real demo as a user sees them (per cut
# and for the run): `cmake --build build --target bench_frametimes`, or
# bench/frametimes.sh BUILD_DIR with its options. Prints figures only; about
# six minutes, inside a harness of its own.
add_custom_target(bench_frametimes
  COMMAND ${CMAKE_SOURCE_DIR}/bench/frametimes.sh ${CMAKE_BINARY_DIR}
  USES_TERMINAL)
add_dependencies(bench_frametimes vesperlume assets stage_shaders)
