tolvi_add_bench(music_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/MusicBench.cpp LIBS VorodUdov)
