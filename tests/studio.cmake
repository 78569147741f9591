# The studio's transport against the real timeline, with the scenes recorded.
add_executable(test_studio_transport tests/test_studio_transport.cpp src/demo/quillox_timeline.cpp)
target_link_libraries(test_studio_transport PRIVATE studio_transport GTest::gtest_main)
vl_add_test(test_studio_transport GTEST)

# Reads a window back from the X server, for the scripted studio run.
add_executable(studio_grab tests/studio/grab.cpp)
target_link_libraries(studio_grab PRIVATE capture_image X11)

# They drive the studio's window with synthetic keys on the shared test display;
# another test's fullscreen window or mode switch there would swallow them.
# Frames after seeks against the capture tool's; runs under the harness.
vl_add_test(studio_seek_matches_capture
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/studio/seek_matches_capture.sh
    $<TARGET_FILE:vesperlume-studio> $<TARGET_FILE:vesperlume-capture> ${CMAKE_BINARY_DIR}/studio-seek
  SERIAL LABELS timing)

# Shader files edited under the running studio; runs under the harness.
vl_add_test(studio_shader_reload
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/studio/shader_reload.sh
    $<TARGET_FILE:vesperlume-studio> ${VL_STAGE} ${CMAKE_BINARY_DIR}/studio-reload
  SERIAL LABELS timing)
# A whole session: seek, loop, shader edits, F5, the display; under the harness.
vl_add_test(studio_scripted_run
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/studio/scripted_run.sh
    $<TARGET_FILE:vesperlume-studio> $<TARGET_FILE:studio_grab> ${VL_STAGE} ${CMAKE_BINARY_DIR}/studio-session
  SERIAL LABELS timing)
# Paused, the studio waits instead of drawing; under the harness.
vl_add_test(studio_idle_when_paused
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/studio/idle.sh
    $<TARGET_FILE:vesperlume-studio> ${VL_STAGE} ${CMAKE_BINARY_DIR}/studio-idle
  SERIAL LABELS timing)

# A seek heard through the harness's paced sink; alone, since every other
# sound played there would be in the recording.
add_executable(test_studio_seek_sound tests/test_studio_seek_sound.cpp src/platform/vl_music.cpp
  src/platform/posix/vl_alsa.cpp src/kit/assetfile.cpp)
target_include_directories(test_studio_seek_sound PRIVATE ${VL_SRC_DIRS})
target_compile_definitions(test_studio_seek_sound PRIVATE VL_TRACK="${VL_STAGE}/data/anotherworld.ogg")
target_link_libraries(test_studio_seek_sound PRIVATE GTest::gtest_main PkgConfig::ALSA PkgConfig::VORBIS)
add_dependencies(test_studio_seek_sound assets)
vl_add_test(test_studio_seek_sound GTEST TIMEOUT 120 SERIAL LOCKS sound_sink LABELS sound timing)

# Editors' saves, special and huge files, unrelated files and a replaced
# shaders/ directory under the running studio; under the harness, with keys.
vl_add_test(studio_hostile_shaders
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/studio/hostile_shaders.sh
    $<TARGET_FILE:vesperlume-studio> $<TARGET_FILE:studio_grab> ${VL_STAGE} ${CMAKE_BINARY_DIR}/studio-hostile
  LABELS timing SERIAL TIMEOUT 300)

# The command line, values as the next word or after "=", on a display of its own.
vl_add_test(studio_cli HARNESS
  COMMAND sh ${CMAKE_SOURCE_DIR}/tests/studio/cli.sh $<TARGET_FILE:vesperlume-studio> ${PROJECT_VERSION})
