tolvi_add_bench(model_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/ModelBench.cpp LIBS TolviEngine)
target_include_directories(model_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
