tolvi_add_bench(session_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/SessionBench.cpp LIBS VorodUdov)
