add_executable(test_finale ${CMAKE_SOURCE_DIR}/tests/test_finale.cpp)
target_link_libraries(test_finale PRIVATE vlcore GTest::gtest_main)
gtest_discover_tests(test_finale DISCOVERY_MODE PRE_TEST)
