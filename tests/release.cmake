# The Debian package installed into a clean Debian 12 root. The root is made
# once (debootstrap, a minute from a cold cache) and kept in the build tree
# with the packages apt downloaded, keyed on the suite; each run installs the
# package into a copy of it. Not in the sanitizer tree: the package is the
# normal build's.
if(NOT VL_SANITIZE)
  set(VL_DEBIAN_ROOTS ${CMAKE_BINARY_DIR}/debian-roots)
  vl_add_test(release_debian_root_bookworm
    COMMAND ${CMAKE_SOURCE_DIR}/tests/release/debian-root.sh bookworm ${VL_DEBIAN_ROOTS}/bookworm
    FIXTURES_SETUP debian_bookworm TIMEOUT 900)
  vl_add_test(release_deb_in_debian HARNESS
    COMMAND ${CMAKE_SOURCE_DIR}/tests/release/deb_in_debian.sh ${CMAKE_BINARY_DIR} ${VL_DEBIAN_ROOTS}/bookworm
    FIXTURES_REQUIRED debian_bookworm SKIP_RETURN_CODE 77 TIMEOUT 600)
  vl_add_test(release_zip_tree COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/zip_tree.sh)
endif()
