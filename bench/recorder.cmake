tolvi_add_bench(recorder_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/RecorderBench.cpp
  LIBS TolviLinux Qt6::Widgets Qt6::Test)
target_include_directories(recorder_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
