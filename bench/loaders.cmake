# Loader benchmark: our OBJ parser against Assimp's importer on the same file,
# and PDB load + sphere mesh generation for 10000 atoms. Prints figures only.
find_package(assimp QUIET)
if(assimp_FOUND)
  add_executable(bench_loaders bench/bench_loaders.cpp src/mesh3d.cpp src/pdb.cpp)
  target_include_directories(bench_loaders PRIVATE src)
  target_compile_definitions(bench_loaders PRIVATE GL_GLEXT_PROTOTYPES=1)
  target_link_libraries(bench_loaders PRIVATE assimp::assimp OpenGL::GL m)
else()
  message(STATUS "bench_loaders: libassimp-dev not found, benchmark not built")
endif()
