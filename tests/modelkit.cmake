# Tests of the modelling library used by the asset generators.
file(GLOB MODELKIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/test_modelkit_*.cpp)
foreach(src ${MODELKIT_TESTS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE modelkit vlcore GTest::gtest_main)
  vl_add_test(${name} GTEST)
endforeach()
# objview is checked by running it, so its test knows where it is built.
if(TARGET test_modelkit_objview)
  add_dependencies(test_modelkit_objview objview)
  target_compile_definitions(test_modelkit_objview PRIVATE OBJVIEW_PATH="$<TARGET_FILE:objview>")
endif()
