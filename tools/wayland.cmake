# The native Wayland host (src/platform/wayland) as vl_platform_wayland, and
# vesperlume-wayland: the demo on it, with the start-up, the music, the clock
# and the sound device every Linux host shares. Built only where the Wayland,
# EGL, xkbcommon and D-Bus development files are there: a build without them
# goes on without the host.
pkg_check_modules(VL_WAYLAND IMPORTED_TARGET wayland-client wayland-cursor wayland-egl egl xkbcommon dbus-1)
pkg_check_modules(VL_WAYLAND_PROTOCOLS wayland-protocols)
find_program(VL_WAYLAND_SCANNER wayland-scanner)
if(NOT VL_WAYLAND_FOUND OR NOT VL_WAYLAND_PROTOCOLS_FOUND OR NOT VL_WAYLAND_SCANNER)
  message(STATUS "vesperlume-wayland not built: it needs wayland-client, wayland-cursor, wayland-egl, egl, xkbcommon, dbus-1, "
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

add_library(vl_platform_wayland STATIC ${VL_SRC}/platform/wayland/vl_wayland.cpp ${VL_WAYLAND_GLUE})
target_include_directories(vl_platform_wayland PUBLIC ${VL_SRC}/platform/wayland PRIVATE ${VL_WAYLAND_GEN})
target_link_libraries(vl_platform_wayland PUBLIC PkgConfig::VL_WAYLAND)
# Client-side window frames where the compositor draws none (GNOME); without
# libdecor such a window has no frame.
pkg_check_modules(VL_LIBDECOR IMPORTED_TARGET libdecor-0)
if(VL_LIBDECOR_FOUND)
  target_compile_definitions(vl_platform_wayland PRIVATE VL_HAVE_LIBDECOR)
  target_link_libraries(vl_platform_wayland PUBLIC PkgConfig::VL_LIBDECOR)
endif()

# The clock and the ALSA device are compiled in from linux/ rather than
# linked from vl_platform_linux, which would bring X11 and GTK along.
add_executable(vesperlume-wayland ${VL_SRC}/platform/wayland/main.cpp ${VL_SRC}/platform/wayland/vl_wayland_scene.cpp
  ${VL_SRC}/platform/linux/vl_time.cpp ${VL_SRC}/platform/linux/vl_alsa.cpp)
target_include_directories(vesperlume-wayland PRIVATE ${VL_SRC}/platform/linux)
target_compile_definitions(vesperlume-wayland PRIVATE VL_VERSION="${PROJECT_VERSION}")
target_link_libraries(vesperlume-wayland PRIVATE vl_platform_wayland vl_platform_common vl_demo vl_kit
  PkgConfig::ALSA PNG::PNG)
# The kit asks for libGL's GLX half too; only what is called is kept, so the
# program runs where no X libraries are installed (GCC on Debian links this
# way by default, Clang does not).
target_link_options(vesperlume-wayland PRIVATE -Wl,--as-needed)
