# Tests of the rendering kit and the models; they link the kit layer alone (and
# a few extra sources). The GL tests need $DISPLAY with GLX (scripts/harness.sh
# provides it).
function(vl_kit_test name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} tests/${name}.cpp ${K_SOURCES})
  target_include_directories(${name} PRIVATE tests)
  target_link_libraries(${name} PRIVATE vl_kit GTest::gtest_main ${K_LIBS})
  vl_add_test(${name} GTEST)
endfunction()

vl_kit_test(test_kit_math SOURCES src/demo/quillox_paths.cpp)
target_include_directories(test_kit_math PRIVATE ${VL_SRC}/demo)
vl_kit_test(test_kit_loaders)
vl_kit_test(test_kit_png)
vl_kit_test(test_kit_cells)
vl_kit_test(test_kit_gl LIBS OpenGL::GLX X11::X11)
# The demo's table readers live with its resources.
vl_kit_test(test_kit_tables LIBS vlcore)
