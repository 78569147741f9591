# Soundtrack report: loudness, true peak, onsets at the row boundaries, generation time.
add_executable(music_report ${CMAKE_SOURCE_DIR}/bench/music_report.cpp)
target_link_libraries(music_report PRIVATE vlmusic PkgConfig::VORBIS)
target_include_directories(music_report PRIVATE ${VL_SRC}/demo)
target_compile_definitions(music_report PRIVATE VL_MAKEMUSIC="$<TARGET_FILE:makemusic>")

# The heard music against the pictures' clock over a recorded run (scripts/sync-run.sh).
add_executable(sync_report ${CMAKE_SOURCE_DIR}/bench/sync_report.cpp)
target_link_libraries(sync_report PRIVATE PkgConfig::VORBIS)
