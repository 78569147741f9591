# Loader benchmark: our OBJ parser against Assimp's importer on the same file,
# and PDB load + sphere mesh generation for 10000 atoms. Prints figures only.
find_package(assimp QUIET)
if(assimp_FOUND)
  add_executable(bench_loaders bench/bench_loaders.cpp src/assetfile.cpp src/mesh3d.cpp src/pdb.cpp)
  target_include_directories(bench_loaders PRIVATE src)
  target_compile_definitions(bench_loaders PRIVATE GL_GLEXT_PROTOTYPES=1)
  target_link_libraries(bench_loaders PRIVATE assimp::assimp OpenGL::GL m)
else()
  message(STATUS "bench_loaders: libassimp-dev not found, benchmark not built")
endif()

# The OBJ parser against a plain fgets/strtok/strtod reading of the same files.
if(NOT TARGET GTest::gtest_main)
  find_package(GTest QUIET)
endif()
if(TARGET GTest::gtest_main)
  add_executable(test_kit_objref tests/test_kit_objref.cpp src/assetfile.cpp src/mesh3d.cpp)
  target_include_directories(test_kit_objref PRIVATE src tests)
  target_compile_definitions(test_kit_objref PRIVATE GL_GLEXT_PROTOTYPES=1)
  target_link_libraries(test_kit_objref PRIVATE GTest::gtest_main OpenGL::GL m)
  gtest_discover_tests(test_kit_objref DISCOVERY_MODE PRE_TEST)
endif()
