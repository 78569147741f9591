# Checks on the generated assets in the stage, and on the resources built from them.
get_property(VL_GENERATORS GLOBAL PROPERTY VL_ASSET_GENERATORS)

add_executable(test_assets tests/test_assets.cpp)
target_link_libraries(test_assets PRIVATE vlcore GTest::gtest_main)
add_dependencies(test_assets assets)
gtest_discover_tests(test_assets WORKING_DIRECTORY ${VL_STAGE} DISCOVERY_MODE PRE_TEST)

add_executable(test_resources tests/test_resources.cpp)
target_link_libraries(test_resources PRIVATE vlcore GTest::gtest_main)
add_dependencies(test_resources assets stage_shaders)
gtest_discover_tests(test_resources WORKING_DIRECTORY ${VL_STAGE} DISCOVERY_MODE PRE_TEST)

if(NOT VL_DATA_FROM AND VL_GENERATORS)
  set(gens "")
  foreach(g ${VL_GENERATORS})
    list(APPEND gens $<TARGET_FILE:${g}>)
  endforeach()
  add_test(NAME assets_deterministic
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_determinism.sh ${VL_STAGE} ${gens})
endif()
