# cmake --install: the executable under libexec, data/ and shaders/ under
# share/vesperlume, a launcher script on the PATH, a desktop entry and an icon.
include(GNUInstallDirs)
configure_file(${CMAKE_SOURCE_DIR}/tools/install/vesperlume.sh.in ${CMAKE_BINARY_DIR}/install/vesperlume @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/tools/install/vesperlume.desktop.in
  ${CMAKE_BINARY_DIR}/install/vesperlume.desktop @ONLY)

install(TARGETS vesperlume RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vesperlume)
install(PROGRAMS ${CMAKE_BINARY_DIR}/install/vesperlume DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${VL_STAGE}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vesperlume/data)
install(DIRECTORY ${VL_STAGE}/shaders/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vesperlume/shaders)
install(FILES ${CMAKE_BINARY_DIR}/install/vesperlume.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/tools/install/vesperlume.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The program finds an installed tree by the prefix it was built for.
target_compile_definitions(vl_platform_common PRIVATE VL_INSTALLED_DATA="${CMAKE_INSTALL_FULL_DATADIR}/vesperlume")
configure_file(${CMAKE_SOURCE_DIR}/tools/install/vesperlume.6.in ${CMAKE_BINARY_DIR}/install/vesperlume.6 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/vesperlume.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Turns a PNG rendering of the icon into src/platform/linux/vl_icon.cpp (tools/install/make-icon.sh).
add_executable(icon_table tools/install/icon_table.cpp)
target_link_libraries(icon_table PRIVATE vl_kit)
