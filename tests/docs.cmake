# The pictures in docs/ are what the build draws now: drawn again by the
# script that makes them and compared, block by block, with the committed ones.
add_executable(docs_compare tests/docs/compare.cpp)
target_link_libraries(docs_compare PRIVATE vl_kit)
vl_add_test(docs_pictures_current
  COMMAND bash ${CMAKE_SOURCE_DIR}/tests/docs/check.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
    $<TARGET_FILE:docs_compare>)

# In-page links of the README and the docs name headings that exist.
vl_add_test(docs_anchors COMMAND python3 ${CMAKE_SOURCE_DIR}/tests/docs/anchors.py ${CMAKE_SOURCE_DIR})
