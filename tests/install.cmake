# The installed tree: layout, relocation and the launcher script.
vl_add_test(install_layout COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_install.sh ${CMAKE_BINARY_DIR})
