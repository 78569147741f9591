add_executable(test_kitchen ${CMAKE_SOURCE_DIR}/tests/test_kitchen.cpp)
target_link_libraries(test_kitchen PRIVATE vlcore GTest::gtest_main)
gtest_discover_tests(test_kitchen DISCOVERY_MODE PRE_TEST)
