# modelkit: the modelling library the asset generators link (meshes, OBJ,
# images and PNG, 3D letters, PDB), plus the objview preview tool.
pkg_check_modules(MK_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)

file(GLOB MODELKIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/modelkit/*.cpp)
list(REMOVE_ITEM MODELKIT_SOURCES ${CMAKE_SOURCE_DIR}/tools/modelkit/objview.cpp)
add_library(modelkit STATIC ${MODELKIT_SOURCES})
target_include_directories(modelkit PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(modelkit PUBLIC PkgConfig::MK_FREETYPE PkgConfig::GLU PNG::PNG m)
# The default font for text and letters; fonts-dejavu-core installs it.
target_compile_definitions(modelkit PUBLIC
  MODELKIT_DEFAULT_FONT="/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")

add_executable(objview ${CMAKE_SOURCE_DIR}/tools/modelkit/objview.cpp)
target_link_libraries(objview PRIVATE modelkit vlcore)
