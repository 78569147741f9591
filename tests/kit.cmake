# Tests of the rendering kit and the models. GL-free tests link the sources they
# test; the GL tests need $DISPLAY with GLX (scripts/harness.sh provides it).
function(vl_kit_test name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} tests/${name}.cpp ${K_SOURCES})
  target_include_directories(${name} PRIVATE src tests)
  target_compile_definitions(${name} PRIVATE GL_GLEXT_PROTOTYPES=1)
  target_link_libraries(${name} PRIVATE GTest::gtest_main OpenGL::GL ${K_LIBS} m)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

vl_kit_test(test_kit_math SOURCES src/matrix.cpp src/quillox_paths.cpp)
vl_kit_test(test_kit_loaders SOURCES src/assetfile.cpp src/mesh3d.cpp src/pdb.cpp src/bone.cpp src/matrix.cpp)
vl_kit_test(test_kit_png SOURCES src/assetfile.cpp src/texture.cpp LIBS PNG::PNG)
vl_kit_test(test_kit_cells SOURCES src/celldivide.cpp)
vl_kit_test(test_kit_gl SOURCES src/assetfile.cpp src/shader.cpp src/mesh3d.cpp src/texture.cpp src/pdb.cpp
  src/celldivide.cpp LIBS PNG::PNG OpenGL::GLX X11::X11)
