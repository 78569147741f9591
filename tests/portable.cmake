# The portable archive built and run in clean Debian 12 and 13 roots (made
# with debootstrap and kept in the build tree); needs root, under the harness.
# The archive is a Release build of its own whatever this tree is, so the
# sanitizer tree does not build and run it a second time.
if(NOT VL_SANITIZE)
  add_executable(portable_png_content tests/portable/png_content.cpp)
  target_link_libraries(portable_png_content PRIVATE PNG::PNG)
  vl_add_test(portable_archive HARNESS
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/portable/archive.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
      $<TARGET_FILE:desktop_probe> $<TARGET_FILE:portable_png_content>
    TIMEOUT 1200 LABELS wm)
endif()
