# Tests of the soundtrack generator: its signal processing, its score, and the generated file.
foreach(t dsp score file)
  add_executable(test_music_${t} ${CMAKE_SOURCE_DIR}/tests/test_music_${t}.cpp)
  target_link_libraries(test_music_${t} PRIVATE vlmusic GTest::gtest_main PkgConfig::VORBIS)
  vl_add_test(test_music_${t} GTEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()
