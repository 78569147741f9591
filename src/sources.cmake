# The sources of src/ by layer, listed here once for every graph that builds
# them: the desktop build, the browser build (web/) and the loaders' fuzz
# targets (fuzz/). Included with VL_SRC set to this folder; keeps to what
# CMake 3.18 has (the portable build runs on Debian 11).
#   VL_KIT_SOURCES               src/kit: no window, no sound
#   VL_DEMO_SOURCES              src/demo: the scenes, drawn at the instant given
#   VL_PLATFORM_COMMON_SOURCES   src/platform: what every host shares
#   VL_PLATFORM_<HOST>_SOURCES   src/platform/<host>/: POSIX, X11, WAYLAND, WEB
#   VL_DESKTOP_MAIN, VL_WEB_MAIN each program's entry point
# The kit is named file by file: a file added there joins every build
# (and the fuzz targets' library) only when listed here.
get_filename_component(VL_ROOT ${VL_SRC}/.. ABSOLUTE)
set(VL_KIT_SOURCES matrix shader mesh3d texture pdb bone celldivide assetfile)
list(TRANSFORM VL_KIT_SOURCES PREPEND ${VL_SRC}/kit/)
list(TRANSFORM VL_KIT_SOURCES APPEND .cpp)
file(GLOB VL_DEMO_SOURCES CONFIGURE_DEPENDS ${VL_SRC}/demo/quillox*.cpp)
file(GLOB VL_PLATFORM_COMMON_SOURCES CONFIGURE_DEPENDS ${VL_SRC}/platform/vl_*.cpp)
foreach(host POSIX X11 WAYLAND WEB)
  string(TOLOWER ${host} dir)
  file(GLOB VL_PLATFORM_${host}_SOURCES CONFIGURE_DEPENDS ${VL_SRC}/platform/${dir}/vl_*.cpp)
endforeach()
set(VL_DESKTOP_MAIN ${VL_SRC}/platform/posix/main.cpp)
set(VL_WEB_MAIN ${VL_SRC}/platform/web/main.cpp)
# Every folder of the desktop build, for a test that compiles a few of its
# sources alone.
set(VL_SRC_DIRS ${VL_SRC}/kit ${VL_SRC}/demo ${VL_SRC}/platform ${VL_SRC}/platform/posix ${VL_SRC}/platform/x11)

# A file of src/ in none of the lists above would be built by no graph, or
# by one and not the other: refused, by name.
function(vl_check_layers)
  file(GLOB_RECURSE unplaced CONFIGURE_DEPENDS ${VL_SRC}/*.cpp)
  list(REMOVE_ITEM unplaced ${VL_DESKTOP_MAIN} ${VL_WEB_MAIN} ${VL_KIT_SOURCES} ${VL_DEMO_SOURCES}
    ${VL_PLATFORM_COMMON_SOURCES} ${VL_PLATFORM_POSIX_SOURCES} ${VL_PLATFORM_X11_SOURCES}
    ${VL_PLATFORM_WAYLAND_SOURCES} ${VL_PLATFORM_WEB_SOURCES})
  if(unplaced)
    message(FATAL_ERROR "no layer for ${unplaced}: name it in src/sources.cmake (the kit's list, "
      "or a quillox*/vl_* name in its layer's folder)")
  endif()
endfunction()

# The two lower layers as libraries, the same in every graph; LIBS is what
# the kit links in that graph (GL and libpng, or the browser's).
function(vl_add_kit)
  cmake_parse_arguments(K "" "" "LIBS" ${ARGN})
  add_library(vl_kit STATIC ${VL_KIT_SOURCES})
  target_include_directories(vl_kit PUBLIC ${VL_SRC}/kit)
  target_link_libraries(vl_kit PUBLIC ${K_LIBS})
endfunction()

function(vl_add_demo)
  add_library(vl_demo STATIC ${VL_DEMO_SOURCES})
  target_include_directories(vl_demo PUBLIC ${VL_SRC}/demo)
  target_link_libraries(vl_demo PUBLIC vl_kit)
  # The demo needs nothing of the host: linked whole with the kit alone, any
  # call into a platform fails the build.
  add_executable(vl_demo_alone ${VL_ROOT}/tools/layers/demo_alone.cpp)
  target_link_libraries(vl_demo_alone PRIVATE -Wl,--whole-archive vl_demo -Wl,--no-whole-archive vl_kit)
endfunction()
