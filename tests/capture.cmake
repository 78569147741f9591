add_executable(test_capture tests/test_capture.cpp)
target_link_libraries(test_capture PRIVATE vlcore GTest::gtest_main)
target_compile_definitions(test_capture PRIVATE CAPTURE_TOOL="$<TARGET_FILE:vesperlume-capture>")
add_dependencies(test_capture vesperlume-capture)
gtest_discover_tests(test_capture WORKING_DIRECTORY ${VL_STAGE} DISCOVERY_MODE PRE_TEST)

add_test(NAME install_layout COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_install.sh ${CMAKE_BINARY_DIR})
