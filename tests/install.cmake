# The installed tree: layout, relocation and the launcher script.
add_test(NAME install_layout COMMAND sh ${CMAKE_SOURCE_DIR}/tests/check_install.sh ${CMAKE_BINARY_DIR})
