# Act four's assets: the letters, the closing logos and the credits picture.
set(FINALE_LETTERS "")
foreach(c a b c d e f g h i j k l m n o p q r s t u v w x y z)
  list(APPEND FINALE_LETTERS data/${c}.obj)
endforeach()
vl_asset_generator(gen_finale
  SOURCES ${CMAKE_SOURCE_DIR}/tools/assets/finale.cpp
    ${CMAKE_SOURCE_DIR}/tools/assets/finale_still.cpp
  OUTPUTS ${FINALE_LETTERS} data/logo1.obj data/logo2.obj data/still.png
  LIBS modelkit)
