# The soundtrack generator: a small synthesizer and the score, encoded with libvorbisenc.
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)

set(VL_MUSIC_DIR ${CMAKE_SOURCE_DIR}/tools/music)
add_library(vlmusic STATIC
  ${VL_MUSIC_DIR}/dsp.cpp ${VL_MUSIC_DIR}/drums.cpp ${VL_MUSIC_DIR}/voices.cpp
  ${VL_MUSIC_DIR}/effects.cpp ${VL_MUSIC_DIR}/tempo.cpp ${VL_MUSIC_DIR}/sequencer.cpp
  ${VL_MUSIC_DIR}/score.cpp ${VL_MUSIC_DIR}/render.cpp ${VL_MUSIC_DIR}/encoder.cpp)
target_include_directories(vlmusic PUBLIC ${VL_MUSIC_DIR})
# The score reads the scene times from the demo's timeline header.
target_include_directories(vlmusic PRIVATE ${VL_SRC}/demo)
target_link_libraries(vlmusic PUBLIC PkgConfig::VORBISENC m)
# The track is rendered sample by sample; unoptimised it would take minutes.
target_compile_options(vlmusic PRIVATE -O2)

vl_asset_generator(makemusic
  SOURCES ${VL_MUSIC_DIR}/main.cpp
  OUTPUTS data/anotherworld.ogg
  LIBS vlmusic)
