tolvi_add_bench(audio_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/AudioBench.cpp LIBS TolviEngine)
target_include_directories(audio_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
