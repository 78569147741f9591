add_executable(test_kitchen ${CMAKE_SOURCE_DIR}/tests/test_kitchen.cpp)
target_link_libraries(test_kitchen PRIVATE vlcore GTest::gtest_main)
vl_add_test(test_kitchen GTEST)

# The kept head pose, with a real context: needs $DISPLAY (scripts/harness.sh).
add_executable(test_kitchen_gl ${CMAKE_SOURCE_DIR}/tests/test_kitchen_gl.cpp)
target_include_directories(test_kitchen_gl PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(test_kitchen_gl PRIVATE vlcore GTest::gtest_main OpenGL::GLX X11::X11)
vl_add_test(test_kitchen_gl GTEST)
