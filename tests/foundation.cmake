# Tests of the runtime shell, the music streaming and the timeline. They run
# under scripts/harness.sh (Xvfb, openbox display, PulseAudio null sink).
pkg_check_modules(VL_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc)
find_library(VL_XFIXES_LIB Xfixes REQUIRED)

# The timeline alone, its scenes and clock replaced by recorders in the test.
add_executable(test_timeline tests/test_timeline.cpp src/demo/quillox_timeline.cpp)
target_include_directories(test_timeline PRIVATE ${VL_SRC_DIRS})
target_link_libraries(test_timeline PRIVATE GTest::gtest_main)
vl_add_test(test_timeline GTEST)

# The desktop program with the real window module; launcher, demo and music are recorders.
add_executable(test_mainloop tests/test_mainloop.cpp src/platform/posix/vl_desktop.cpp src/platform/x11/vl_x11.cpp
  src/platform/posix/vl_host.cpp src/platform/x11/vl_host_x11.cpp src/platform/vl_frameloop.cpp
  src/platform/x11/vl_icon.cpp src/platform/posix/vl_time.cpp src/platform/vl_present.cpp
  src/platform/vl_paths.cpp src/platform/vl_start.cpp src/platform/vl_args.cpp src/platform/vl_frametimes.cpp
  src/kit/assetfile.cpp)
target_include_directories(test_mainloop PRIVATE ${VL_SRC_DIRS})
target_link_libraries(test_mainloop PRIVATE GTest::gtest_main X11::X11 X11::Xrandr X11::Xss OpenGL::GL OpenGL::GLX)
vl_add_test(test_mainloop GTEST LOCKS quiet_display LABELS timing)

# The window module; XRandR set calls and saver resets are counted through --wrap.
add_executable(test_x11 tests/test_x11.cpp src/platform/x11/vl_x11.cpp src/platform/x11/vl_icon.cpp
  src/platform/posix/vl_host.cpp src/platform/x11/vl_host_x11.cpp)
target_include_directories(test_x11 PRIVATE ${VL_SRC_DIRS})
target_link_libraries(test_x11 PRIVATE GTest::gtest_main X11::X11 X11::Xrandr X11::Xss ${VL_XFIXES_LIB}
  OpenGL::GL OpenGL::GLX "-Wl,--wrap=XRRSetScreenConfigAndRate,--wrap=XRRGetScreenInfo"
  "-Wl,--wrap=XResetScreenSaver" ${CMAKE_DL_LIBS})
# Its screen-saver stand-ins are seen by the window module's run-time lookup.
set_target_properties(test_x11 PROPERTIES ENABLE_EXPORTS ON)
# They switch the screen mode of the shared display: nothing else runs meanwhile.
vl_add_test(test_x11 GTEST SERIAL LABELS wm timing)

# The launcher loads the same GTK+ 2 the test links (scripts/deps.sh installs it).
if(GTK2_FOUND)
  add_executable(test_dialog tests/test_dialog.cpp src/platform/x11/vl_dialog.cpp)
  target_include_directories(test_dialog PRIVATE ${VL_SRC_DIRS})
  target_link_libraries(test_dialog PRIVATE GTest::gtest_main PkgConfig::GTK2 X11::X11 ${CMAKE_DL_LIBS})
  vl_add_test(test_dialog GTEST LABELS timing)
endif()

# Music through the real paced sink; every write is observed through --wrap.
add_executable(test_music tests/test_music.cpp src/platform/vl_music.cpp src/platform/posix/vl_alsa.cpp)
target_include_directories(test_music PRIVATE ${VL_SRC_DIRS})
target_link_libraries(test_music PRIVATE GTest::gtest_main PkgConfig::ALSA PkgConfig::VORBIS
  PkgConfig::VL_VORBISENC "-Wl,--wrap=snd_pcm_writei,--wrap=snd_pcm_avail_update")
# They play through the harness's one paced sink and time what it takes.
vl_add_test(test_music GTEST TIMEOUT 120 LOCKS sound_sink LABELS sound timing)

add_executable(test_music_nodevice tests/test_music_nodevice.cpp src/platform/vl_music.cpp
  src/platform/posix/vl_alsa.cpp)
target_include_directories(test_music_nodevice PRIVATE ${VL_SRC_DIRS})
target_link_libraries(test_music_nodevice PRIVATE GTest::gtest_main PkgConfig::ALSA PkgConfig::VORBIS)
vl_add_test(test_music_nodevice GTEST)
