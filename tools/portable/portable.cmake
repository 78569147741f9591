# VL_PORTABLE: programs for any Linux with glibc, libGL, libX11, libXrandr
# and libasound. The rest is linked in: libpng and zlib, libvorbis(file) and
# libogg from their static archives, and the C++ runtime.


function(vl_static_archive var)
  find_library(${var} NAMES ${ARGN} NO_CACHE)
  if(NOT ${var})
    message(FATAL_ERROR "VL_PORTABLE: no static archive ${ARGN} (the -dev package holds it)")
  endif()
  set(${var} ${${var}} PARENT_SCOPE)
endfunction()

# FindPNG and FindZLIB take these as the libraries found.
vl_static_archive(VL_PNG_A libpng16.a libpng.a)
vl_static_archive(VL_Z_A libz.a)
set(PNG_LIBRARY_RELEASE ${VL_PNG_A} CACHE FILEPATH "" FORCE)
set(PNG_LIBRARY_DEBUG ${VL_PNG_A} CACHE FILEPATH "" FORCE)
set(ZLIB_LIBRARY_RELEASE ${VL_Z_A} CACHE FILEPATH "" FORCE)
set(ZLIB_LIBRARY_DEBUG ${VL_Z_A} CACHE FILEPATH "" FORCE)

# --as-needed: a library the programs link but never call (FreeType, which
# only the build-time generators use through modelkit) is no dependency.
add_link_options(-static-libstdc++ -static-libgcc -Wl,--as-needed)

# No build path in the programs, so that two builds from two places give the
# same bytes (the build tree's map is the later one: GCC takes the last
# matching map, and the build tree may lie inside the sources).
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/usr/src/vesperlume"
  "-ffile-prefix-map=${CMAKE_BINARY_DIR}=/usr/src/vesperlume/build")

# Built on an older system (Debian 11, for its glibc), the sources find there
# what its C++ library lacks.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:--include=${CMAKE_CURRENT_LIST_DIR}/compat.h>")

# After find_package(OpenGL) and pkg_check_modules(VORBIS ...): the same
# targets, other libraries. GL and GLX from libGL.so.1, which every desktop
# with OpenGL has, rather than GLVND's libOpenGL.so.0 and libGLX.so.0, which
# libgl1 does not bring.
macro(vl_portable_libraries)
  find_library(VL_LIBGL GL NO_CACHE)
  if(NOT VL_LIBGL)
    message(FATAL_ERROR "VL_PORTABLE: no libGL.so (libgl-dev)")
  endif()
  foreach(t OpenGL::OpenGL OpenGL::GLX)
    if(TARGET ${t})
      set_property(TARGET ${t} PROPERTY IMPORTED_LOCATION ${VL_LIBGL})
    endif()
  endforeach()
  vl_static_archive(VL_VORBISFILE_A libvorbisfile.a)
  vl_static_archive(VL_VORBIS_A libvorbis.a)
  vl_static_archive(VL_OGG_A libogg.a)
  set_property(TARGET PkgConfig::VORBIS PROPERTY INTERFACE_LINK_LIBRARIES ${VL_VORBISFILE_A} ${VL_VORBIS_A} ${VL_OGG_A} m)
  set_property(TARGET PkgConfig::VORBIS PROPERTY INTERFACE_LINK_DIRECTORIES "")
  set_property(TARGET PkgConfig::VORBIS PROPERTY INTERFACE_LINK_OPTIONS "")
endmacro()

# The capture tool and the studio reach FreeType through modelkit (the
# contact sheet's labels): its archive too, called once tools/modelkit.cmake
# has made the target.
function(vl_portable_static_freetype)
  if(TARGET PkgConfig::MK_FREETYPE)
    vl_static_archive(VL_FREETYPE_A libfreetype.a)
    vl_static_archive(VL_BROTLIDEC_A libbrotlidec.a)
    vl_static_archive(VL_BROTLICOMMON_A libbrotlicommon.a)
    set_property(TARGET PkgConfig::MK_FREETYPE PROPERTY INTERFACE_LINK_LIBRARIES
      ${VL_FREETYPE_A} ${VL_PNG_A} ${VL_Z_A} ${VL_BROTLIDEC_A} ${VL_BROTLICOMMON_A} m)
    set_property(TARGET PkgConfig::MK_FREETYPE PROPERTY INTERFACE_LINK_DIRECTORIES "")
    set_property(TARGET PkgConfig::MK_FREETYPE PROPERTY INTERFACE_LINK_OPTIONS "")
  endif()
endfunction()
