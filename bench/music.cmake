# Soundtrack report: loudness, true peak, onsets at the row boundaries, generation time.
add_executable(music_report ${CMAKE_SOURCE_DIR}/bench/music_report.cpp)
target_link_libraries(music_report PRIVATE vlmusic PkgConfig::VORBIS)
target_compile_definitions(music_report PRIVATE VL_MAKEMUSIC="$<TARGET_FILE:makemusic>")
