# Act one's assets: the kitchen room and furniture, the rat with its bone and
# sniff tables, and their three textures.
vl_asset_generator(gen_kitchen
  SOURCES ${CMAKE_SOURCE_DIR}/tools/assets/kitchen.cpp
          ${CMAKE_SOURCE_DIR}/tools/assets/kitchen_tex.cpp
          ${CMAKE_SOURCE_DIR}/tools/assets/kitchen_rat.cpp
  OUTPUTS data/kitchenwall.obj data/kitchen2.obj data/rat.obj
          data/kitchen.png data/wall.png data/rat.png
          data/ratbone.txt data/ratvertex.txt
  LIBS modelkit)
