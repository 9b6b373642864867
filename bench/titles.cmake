tolvi_add_bench(titles_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TitleBench.cpp LIBS VorodUdov)
