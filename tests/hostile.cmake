# Hostile environment: the music module reads the pictures' clock and opens
# its file through the asset checks; refusals of broken and special files; a
# private sound server that is killed, restarted and suspended.
foreach(t test_music test_music_nodevice)
  target_sources(${t} PRIVATE src/platform/posix/vl_time.cpp src/kit/assetfile.cpp)
endforeach()

# A PulseAudio server of the test's own: killed, restarted, its sink suspended.
add_executable(test_sound_server tests/hostile/test_sound_server.cpp src/platform/vl_music.cpp
  src/platform/posix/vl_alsa.cpp src/platform/posix/vl_time.cpp src/kit/assetfile.cpp)
target_include_directories(test_sound_server PRIVATE ${VL_SRC_DIRS})
target_compile_definitions(test_sound_server PRIVATE VL_TRACK="${VL_STAGE}/data/anotherworld.ogg")
target_link_libraries(test_sound_server PRIVATE GTest::gtest_main PkgConfig::ALSA PkgConfig::VORBIS)
add_dependencies(test_sound_server assets)
vl_add_test(test_sound_server GTEST TIMEOUT 120 LABELS sound timing)

# Broken and special files in place of every kind of asset: the start-up path
# refuses each at once, by name, with the demo's exit status.
vl_add_test(hostile_refusals
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/hostile/refusals.sh ${VL_STAGE} $<TARGET_FILE:robustness_startup>)
