# Act two: phage, bacterium, microscope tube and the bacteria table.
vl_asset_generator(gen_microbes
  SOURCES ${CMAKE_SOURCE_DIR}/tools/assets/microbes.cpp ${CMAKE_SOURCE_DIR}/tools/assets/microbes_field.cpp
  OUTPUTS data/bacteriophage.obj data/coli2.obj data/tube.obj data/coliscene.txt
  LIBS modelkit)
