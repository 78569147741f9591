# The layer check on copies of src/, a file added each time: one in no
# layer's list is refused by name, one named as its layer's files are joins
# that list and no other.
vl_add_test(build_layers
  COMMAND ${CMAKE_COMMAND} -DSRC=${VL_SRC} -DWORK=${CMAKE_BINARY_DIR}/layers-check -P ${CMAKE_SOURCE_DIR}/tests/layers/check.cmake)
