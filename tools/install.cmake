# cmake --install: the three programs under libexec/vesperlume (the demo's
# launcher script and links to the two tools on the PATH), data/ and shaders/
# under share/vesperlume, a manual page each, a desktop entry, the AppStream
# metainfo and the icon as SVG and PNG.
include(GNUInstallDirs)

# The release date printed in the manual pages and the metainfo: the last
# commit's (SOURCE_DATE_EPOCH when the caller gives it, as a release does),
# so every build of one commit says the same.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
      OUTPUT_VARIABLE VL_COMMIT_TIME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(VL_COMMIT_TIME MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${VL_COMMIT_TIME})
  endif()
endif()
string(TIMESTAMP VL_RELEASE_DATE "%Y-%m-%d" UTC)

set(VL_INSTALL_GEN ${CMAKE_BINARY_DIR}/install)
configure_file(${CMAKE_SOURCE_DIR}/tools/install/vesperlume.sh.in ${VL_INSTALL_GEN}/vesperlume @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/tools/install/vesperlume.desktop.in ${VL_INSTALL_GEN}/vesperlume.desktop @ONLY)
set(VL_APPSTREAM_ID io.github.vesperlume.Vesperlume)
configure_file(${CMAKE_SOURCE_DIR}/tools/install/${VL_APPSTREAM_ID}.metainfo.xml.in
  ${VL_INSTALL_GEN}/${VL_APPSTREAM_ID}.metainfo.xml @ONLY)
foreach(page vesperlume.6 vesperlume-capture.1 vesperlume-studio.1)
  configure_file(${CMAKE_SOURCE_DIR}/tools/install/${page}.in ${VL_INSTALL_GEN}/${page} @ONLY)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${VL_INSTALL_GEN}/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

set(VL_LIBEXEC ${CMAKE_INSTALL_LIBEXECDIR}/vesperlume)
install(TARGETS vesperlume RUNTIME DESTINATION ${VL_LIBEXEC})
# By file: the studio's target is made after this file is read.
install(PROGRAMS $<TARGET_FILE:vesperlume-capture> $<TARGET_FILE:vesperlume-studio> DESTINATION ${VL_LIBEXEC})
install(PROGRAMS ${VL_INSTALL_GEN}/vesperlume DESTINATION ${CMAKE_INSTALL_BINDIR})
# The tools start from the user's directory (their relative output names are
# taken from there) and find share/vesperlume from where they really are,
# so on the PATH they are relative links: the prefix can still be moved.
file(RELATIVE_PATH VL_BIN_TO_LIBEXEC ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/vesperlume)
foreach(tool vesperlume-capture vesperlume-studio)
  file(CREATE_LINK ${VL_BIN_TO_LIBEXEC}/${tool} ${VL_INSTALL_GEN}/${tool} SYMBOLIC)
  install(FILES ${VL_INSTALL_GEN}/${tool} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
install(DIRECTORY ${VL_STAGE}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vesperlume/data)
install(DIRECTORY ${VL_STAGE}/shaders/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vesperlume/shaders)
install(FILES ${VL_INSTALL_GEN}/vesperlume.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VL_INSTALL_GEN}/${VL_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/tools/install/vesperlume.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# PNG icons for menus and software centres that take no SVG, rendered from
# the SVG at build time; without rsvg-convert (librsvg2-bin) only the SVG is
# installed.
find_program(VL_RSVG_CONVERT rsvg-convert)
if(VL_RSVG_CONVERT)
  set(VL_PNG_ICONS "")
  foreach(size 48 64 128 256)
    set(png ${VL_INSTALL_GEN}/icons/${size}x${size}/vesperlume.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VL_INSTALL_GEN}/icons/${size}x${size}
      COMMAND ${VL_RSVG_CONVERT} -w ${size} -h ${size} -f png -o ${png} ${CMAKE_SOURCE_DIR}/tools/install/vesperlume.svg
      DEPENDS ${CMAKE_SOURCE_DIR}/tools/install/vesperlume.svg
      COMMENT "Rendering the ${size}x${size} icon")
    list(APPEND VL_PNG_ICONS ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(png_icons ALL DEPENDS ${VL_PNG_ICONS})
else()
  message(STATUS "rsvg-convert not found: the PNG icons are left out of the installation")
endif()

# The programs find an installed tree by the prefix they were built for.
target_compile_definitions(vl_platform_common PRIVATE VL_INSTALLED_DATA="${CMAKE_INSTALL_FULL_DATADIR}/vesperlume")

# Turns a PNG rendering of the icon into src/platform/x11/vl_icon.cpp (tools/install/make-icon.sh).
add_executable(icon_table tools/install/icon_table.cpp)
target_link_libraries(icon_table PRIVATE vl_kit)
