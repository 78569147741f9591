# The demo on today's desktops, each group in a harness of its own (they
# switch screen modes, move the pointer and start a compositor): fullscreen
# scaled where no mode switch exists (wide Xvfb + openbox, weston + XWayland),
# the screen mode put back after signals, the close button and a lost
# connection, the launcher's keys and hand-over, and the command line.
add_executable(desktop_probe tests/desktop/probe.cpp)
target_link_libraries(desktop_probe PRIVATE X11::X11)

foreach(group scaling)
  add_test(NAME desktop_${group}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/harness.sh run
      bash ${CMAKE_SOURCE_DIR}/tests/desktop/${group}.sh ${VL_STAGE} $<TARGET_FILE:desktop_probe>)
  set_tests_properties(desktop_${group} PROPERTIES TIMEOUT 240)
endforeach()
