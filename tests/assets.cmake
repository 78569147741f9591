# Checks on the generated assets in the stage, and on the resources built from them.
get_property(VL_GENERATORS GLOBAL PROPERTY VL_ASSET_GENERATORS)

add_executable(test_assets tests/test_assets.cpp)
target_link_libraries(test_assets PRIVATE vlcore GTest::gtest_main)
add_dependencies(test_assets assets)
vl_add_test(test_assets GTEST WORKING_DIRECTORY ${VL_STAGE})

add_executable(test_resources tests/test_resources.cpp)
target_link_libraries(test_resources PRIVATE vlcore GTest::gtest_main)
add_dependencies(test_resources assets stage_shaders)
vl_add_test(test_resources GTEST WORKING_DIRECTORY ${VL_STAGE})

if(NOT VL_DATA_FROM AND VL_GENERATORS)
  set(gens "")
  foreach(g ${VL_GENERATORS})
    list(APPEND gens $<TARGET_FILE:${g}>)
  endforeach()
  vl_add_test(assets_deterministic
    COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_determinism.sh ${VL_STAGE} ${gens})
endif()
