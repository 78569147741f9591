# The Wayland host on real compositors, each test starting its own: weston's
# headless backend (at scale 1 and 2) and GNOME's mutter, headless, in a
# session bus of its own. tools/wayland.cmake builds the program only where
# its packages are there; the test command installs them.
if(NOT TARGET vl_platform_wayland)
  return()
endif()
# Keys typed into mutter as a keyboard would (its remote-desktop interface).
add_executable(mutter_keys tests/wayland/mutter_keys.cpp)
target_link_libraries(mutter_keys PRIVATE PkgConfig::VL_WAYLAND)
# Reads the frames the demo writes (VL_WL_SNAPSHOT).
add_executable(png_stats tests/wayland/png_stats.cpp)
target_link_libraries(png_stats PRIVATE PNG::PNG)
foreach(group weston mutter)
  vl_add_test(wayland_${group} HARNESS
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/wayland/${group}.sh ${VL_STAGE} $<TARGET_FILE:mutter_keys> $<TARGET_FILE:png_stats>
    TIMEOUT 240 LABELS wm)
endforeach()
