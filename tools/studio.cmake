# vesperlume-studio: the demo in a window with the clock under the user's
# control (pause, seek, rows, loop, speed) and a timeline bar.
add_library(studio_transport STATIC tools/studio/transport.cpp)
target_include_directories(studio_transport PUBLIC tools/studio ${VL_SRC}/demo ${VL_SRC}/kit)

# The text's glyph atlas, rendered with FreeType at build time into the build
# tree; the studio needs no font at run time.
set(STUDIO_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf" CACHE FILEPATH
  "Monospaced TrueType font for the studio's text (fonts-dejavu-core)")
set(STUDIO_FONT_PIXELS 14 CACHE STRING "Em size of the studio's text in pixels")
add_executable(studio_make_atlas tools/studio/make_atlas.cpp)
target_link_libraries(studio_make_atlas PRIVATE modelkit)
set(STUDIO_ATLAS_DIR ${CMAKE_BINARY_DIR}/studio)
add_custom_command(OUTPUT ${STUDIO_ATLAS_DIR}/hud_atlas.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${STUDIO_ATLAS_DIR}
  COMMAND studio_make_atlas ${STUDIO_FONT} ${STUDIO_FONT_PIXELS} ${STUDIO_ATLAS_DIR}/hud_atlas.h
  DEPENDS studio_make_atlas ${STUDIO_FONT}
  COMMENT "Rendering the studio's glyph atlas")

# F12 writes frames with the capture tool's image writer and names.
add_executable(vesperlume-studio tools/studio/studio.cpp tools/studio/bar.cpp
  tools/studio/hud.cpp tools/studio/overlay.cpp tools/studio/drawcount.cpp ${STUDIO_ATLAS_DIR}/hud_atlas.h)
target_include_directories(vesperlume-studio PRIVATE ${STUDIO_ATLAS_DIR})
target_link_libraries(vesperlume-studio PRIVATE studio_transport capture_image vlcore ${CMAKE_DL_LIBS})
add_dependencies(vesperlume-studio assets stage_shaders)
