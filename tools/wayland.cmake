# The native Wayland host (src/platform/wayland) as vl_platform_wayland,
# built into vesperlume beside the X11 host (VL_HAVE_WAYLAND). Built only where
# the Wayland, EGL, xkbcommon and D-Bus development files are there: a build
# without them has the X11 host alone.
# The portable programs link only libGL, libX11 and libXrandr dynamically:
# they keep to X11 (XWayland on a Wayland desktop).
if(VL_PORTABLE)
  message(STATUS "vesperlume built without Wayland: VL_PORTABLE keeps to X11")
  return()
endif()
pkg_check_modules(VL_WAYLAND IMPORTED_TARGET wayland-client wayland-cursor wayland-egl egl xkbcommon dbus-1)
pkg_check_modules(VL_WAYLAND_PROTOCOLS wayland-protocols)
find_program(VL_WAYLAND_SCANNER wayland-scanner)
if(NOT VL_WAYLAND_FOUND OR NOT VL_WAYLAND_PROTOCOLS_FOUND OR NOT VL_WAYLAND_SCANNER)
  message(STATUS "vesperlume built without Wayland: it needs wayland-client, wayland-cursor, wayland-egl, egl, xkbcommon, dbus-1, "
    "wayland-protocols and wayland-scanner")
  return()
endif()
pkg_get_variable(VL_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)

# Each protocol's client header and glue, generated from the installed XML.
set(VL_WAYLAND_GEN ${CMAKE_BINARY_DIR}/wayland-protocols)
set(VL_WAYLAND_GLUE "")
foreach(p stable/xdg-shell/xdg-shell stable/viewporter/viewporter
    unstable/xdg-decoration/xdg-decoration-unstable-v1 staging/fractional-scale/fractional-scale-v1
    unstable/idle-inhibit/idle-inhibit-unstable-v1)
  get_filename_component(n ${p} NAME)
  set(xml ${VL_WAYLAND_PROTOCOLS_DIR}/${p}.xml)
  add_custom_command(OUTPUT ${VL_WAYLAND_GEN}/${n}-client-protocol.h ${VL_WAYLAND_GEN}/${n}-protocol.c
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VL_WAYLAND_GEN}
    COMMAND ${VL_WAYLAND_SCANNER} client-header ${xml} ${VL_WAYLAND_GEN}/${n}-client-protocol.h
    COMMAND ${VL_WAYLAND_SCANNER} private-code ${xml} ${VL_WAYLAND_GEN}/${n}-protocol.c
    DEPENDS ${xml}
    COMMENT "Generating the ${n} protocol code")
  list(APPEND VL_WAYLAND_GLUE ${VL_WAYLAND_GEN}/${n}-client-protocol.h ${VL_WAYLAND_GEN}/${n}-protocol.c)
endforeach()

# With its hooks for the desktop frame loop (vl_host_wayland.cpp), over the
# window functions and sizes the X11 host's library defines.
add_library(vl_platform_wayland STATIC ${VL_PLATFORM_WAYLAND_SOURCES} ${VL_WAYLAND_GLUE})
target_include_directories(vl_platform_wayland PUBLIC ${VL_SRC}/platform/wayland PRIVATE ${VL_WAYLAND_GEN})
target_link_libraries(vl_platform_wayland PUBLIC vl_platform_posix PkgConfig::VL_WAYLAND PNG::PNG)
# Client-side window frames where the compositor draws none (GNOME); without
# libdecor such a window has no frame.
pkg_check_modules(VL_LIBDECOR IMPORTED_TARGET libdecor-0)
if(VL_LIBDECOR_FOUND)
  target_compile_definitions(vl_platform_wayland PRIVATE VL_HAVE_LIBDECOR)
  target_link_libraries(vl_platform_wayland PUBLIC PkgConfig::VL_LIBDECOR)
endif()

# vl_platform is both hosts; a program that names vl_host_wayland (the
# desktop's main, under VL_HAVE_WAYLAND) can choose between them.
target_link_libraries(vl_platform INTERFACE vl_platform_wayland)
target_compile_definitions(vl_platform INTERFACE VL_HAVE_WAYLAND)
