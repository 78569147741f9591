# The demo on today's desktops, each group in a harness of its own (they
# switch screen modes, move the pointer and start a compositor): fullscreen
# scaled where no mode switch exists (wide Xvfb + openbox, weston + XWayland),
# fullscreen on one of two monitors, the screen mode put back after signals,
# the close button and a lost connection, the launcher's keys and hand-over,
# and the command line.
add_executable(test_present tests/test_present.cpp src/platform/vl_present.cpp)
target_include_directories(test_present PRIVATE ${VL_SRC_DIRS})
target_link_libraries(test_present PRIVATE GTest::gtest_main OpenGL::GL)
vl_add_test(test_present GTEST)

# The probe asks the window module itself which monitor it would take.
add_executable(desktop_probe tests/desktop/probe.cpp src/platform/x11/vl_x11.cpp src/platform/x11/vl_icon.cpp)
target_include_directories(desktop_probe PRIVATE ${VL_SRC_DIRS})
target_link_libraries(desktop_probe PRIVATE X11::X11 X11::Xrandr X11::Xss OpenGL::GL OpenGL::GLX)

# Screen saver, minimising and two instances at once: with openbox; the first
# two wait out a timeout or measure the processor time of an idle window, as
# the desktop-mode record's test does for a window that is never mapped.
# All of them start the demo and wait on what the window manager does.
foreach(group scaling restore launcher cli dual saver minimise twice record)
  set(labels wm timing)
  if(group STREQUAL "twice")
    set(labels wm)
  endif()
  vl_add_test(desktop_${group} HARNESS
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/desktop/${group}.sh ${VL_STAGE} $<TARGET_FILE:desktop_probe>
      ${PROJECT_VERSION} ${CMAKE_INSTALL_FULL_DATADIR}/vesperlume
    TIMEOUT 240 LABELS ${labels})
endforeach()

# The demo, the studio and the capture tool each name their own window.
vl_add_test(desktop_names
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/desktop/names.sh ${VL_STAGE} $<TARGET_FILE:vesperlume>
    $<TARGET_FILE:vesperlume-studio> $<TARGET_FILE:vesperlume-capture>)

# The window icon table is the shipped SVG icon as rendered now.
vl_add_test(desktop_icon_table
  COMMAND sh -c "${CMAKE_SOURCE_DIR}/tools/install/make-icon.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/vl_icon.check.cpp && cmp ${CMAKE_SOURCE_DIR}/src/platform/x11/vl_icon.cpp ${CMAKE_BINARY_DIR}/vl_icon.check.cpp")

# The fisheye shot's frames at wide and narrow aspects, checked for black
# holes along their borders.
add_executable(desktop_borders tests/desktop/borders.cpp)
target_link_libraries(desktop_borders PRIVATE vl_kit)
vl_add_test(desktop_fisheye HARNESS
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/desktop/fisheye.sh ${VL_STAGE} $<TARGET_FILE:vesperlume-capture>
    $<TARGET_FILE:desktop_borders>
  TIMEOUT 240)
