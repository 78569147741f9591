add_executable(test_finale ${CMAKE_SOURCE_DIR}/tests/test_finale.cpp)
target_link_libraries(test_finale PRIVATE vlcore GTest::gtest_main)
vl_add_test(test_finale GTEST)

# The scenes drawn with a real context; run under scripts/harness.sh, in the
# build directory where shaders/ and data/ are staged.
add_executable(test_finale_gl ${CMAKE_SOURCE_DIR}/tests/test_finale_gl.cpp)
target_link_libraries(test_finale_gl PRIVATE vlcore GTest::gtest_main)
add_dependencies(test_finale_gl assets stage_shaders)
vl_add_test(test_finale_gl GTEST WORKING_DIRECTORY ${VL_STAGE})

# Shape and placement of the generated letters, logos and picture.
add_executable(test_finale_assets ${CMAKE_SOURCE_DIR}/tests/test_finale_assets.cpp)
target_link_libraries(test_finale_assets PRIVATE vlcore GTest::gtest_main)
add_dependencies(test_finale_assets gen_finale)
vl_add_test(test_finale_assets GTEST WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
