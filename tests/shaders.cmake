# The shader files against the reference GLSL compiler, as GLSL 1.50 core and
# as GLSL ES 3.00 (glslang-tools).
find_program(VL_GLSLANG_VALIDATOR glslangValidator)
if(NOT VL_GLSLANG_VALIDATOR)
  # The test then fails and says what is missing.
  set(VL_GLSLANG_VALIDATOR "glslangValidator-not-found-install-glslang-tools")
endif()
add_executable(test_shader_files tests/test_shader_files.cpp)
target_compile_definitions(test_shader_files PRIVATE VL_GLSLANG="${VL_GLSLANG_VALIDATOR}"
  VL_SHADER_DIR="${CMAKE_SOURCE_DIR}/shaders")
target_link_libraries(test_shader_files PRIVATE vl_kit GTest::gtest_main)
vl_add_test(test_shader_files GTEST)
