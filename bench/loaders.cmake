# Loader benchmark: our OBJ parser against Assimp's importer on the same file,
# and PDB load + sphere mesh generation for 10000 atoms. Prints figures only.
find_package(assimp QUIET)
if(assimp_FOUND)
  add_executable(bench_loaders bench/bench_loaders.cpp)
  target_link_libraries(bench_loaders PRIVATE vl_kit assimp::assimp)
else()
  message(STATUS "bench_loaders: libassimp-dev not found, benchmark not built")
endif()

# The OBJ parser against a plain fgets/strtok/strtod reading of the same files.
add_executable(test_kit_objref tests/test_kit_objref.cpp)
target_include_directories(test_kit_objref PRIVATE tests)
target_link_libraries(test_kit_objref PRIVATE vl_kit GTest::gtest_main)
vl_add_test(test_kit_objref GTEST)
