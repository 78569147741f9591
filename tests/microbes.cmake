# Act two: scene math (cameras, jump rule, phage counts, the block) and the
# generated assets in the stage's data/ (budgets, sizes, the bacteria field).
add_executable(test_microbes ${CMAKE_SOURCE_DIR}/tests/test_microbes.cpp)
target_link_libraries(test_microbes PRIVATE vlcore GTest::gtest_main)
target_compile_definitions(test_microbes PRIVATE MICROBES_STAGE="${CMAKE_BINARY_DIR}")
add_dependencies(test_microbes assets)
vl_add_test(test_microbes GTEST)
