tolvi_add_bench(model_sound_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModelSoundBench.cpp LIBS TolviEngine)
# It plays the shipped loop from the build tree's data folder.
add_dependencies(model_sound_bench tolvi_assets)
