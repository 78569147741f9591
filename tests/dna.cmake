# Act three: column twist, molecule turn and flight camera, and the generated
# segment and molecule in the stage's data/ against the shots that show them.
add_executable(test_dna ${CMAKE_SOURCE_DIR}/tests/test_dna.cpp)
target_link_libraries(test_dna PRIVATE vlcore GTest::gtest_main)
target_compile_definitions(test_dna PRIVATE DNA_STAGE="${CMAKE_BINARY_DIR}")
add_dependencies(test_dna assets)
vl_add_test(test_dna GTEST)
