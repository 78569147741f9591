# The studio's transport against the real timeline, with the scenes recorded.
add_executable(test_studio_transport tests/test_studio_transport.cpp src/quillox_timeline.cpp)
target_link_libraries(test_studio_transport PRIVATE studio_transport GTest::gtest_main)
gtest_discover_tests(test_studio_transport DISCOVERY_MODE PRE_TEST)
