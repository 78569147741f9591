# Act three assets: the column segment, the molecule and the two messages.
vl_asset_generator(gen_dna
  SOURCES ${CMAKE_SOURCE_DIR}/tools/assets/dna.cpp ${CMAKE_SOURCE_DIR}/tools/assets/dna_molecule.cpp
          ${CMAKE_SOURCE_DIR}/tools/assets/dna_messages.cpp
  OUTPUTS data/weight.obj data/2IEF.pdb data/simplemsg.png data/checkmsg.png
  LIBS modelkit)
