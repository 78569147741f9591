# The studio's transport against the real timeline, with the scenes recorded.
add_executable(test_studio_transport tests/test_studio_transport.cpp src/quillox_timeline.cpp)
target_link_libraries(test_studio_transport PRIVATE studio_transport GTest::gtest_main)
gtest_discover_tests(test_studio_transport DISCOVERY_MODE PRE_TEST)

# Reads a window back from the X server, for the scripted studio run.
add_executable(studio_grab tests/studio/grab.cpp)
target_link_libraries(studio_grab PRIVATE capture_image X11)

# Frames after seeks against the capture tool's; runs under the harness.
add_test(NAME studio_seek_matches_capture
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/studio/seek_matches_capture.sh
    $<TARGET_FILE:vesperlume-studio> $<TARGET_FILE:vesperlume-capture> ${CMAKE_BINARY_DIR}/studio-seek)

# Shader files edited under the running studio; runs under the harness.
add_test(NAME studio_shader_reload
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/studio/shader_reload.sh
    $<TARGET_FILE:vesperlume-studio> ${VL_STAGE} ${CMAKE_BINARY_DIR}/studio-reload)
# Both drive the studio's window with synthetic keys on the shared test display;
# another test's fullscreen window or mode switch there would swallow them.
set_tests_properties(studio_seek_matches_capture studio_shader_reload PROPERTIES RUN_SERIAL TRUE)
